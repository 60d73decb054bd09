// The account module against a fake command bridge, clock and document:
// its account record, the session epoch, the transition guard, snapshot
// acceptance, and the panel with its dialogs.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { cloudError, createCloudAuth, createCloudCopy } from '../../../web/cloud-auth.js';
import { fakeDocument } from '../../support/fake-dom.mjs';
import { fakeTimers, settle } from '../../support/fake-timers.mjs';
import { fakeBridge, held, rejected, signedIn, snapshot } from '../../support/fake-cloud-bridge.mjs';

// A module over a fake bridge; `online` is switchable and every snapshot
// handed on is kept.
function setup(routes = {}, { t } = {}) {
  const bridge = fakeBridge(routes);
  const timers = fakeTimers();
  const snapshots = [];
  const reported = [];
  const net = { online: true };
  const auth = createCloudAuth({
    invoke: bridge.invoke,
    onSnapshot: (value) => snapshots.push(value.payload.revision),
    t,
    online: () => net.online,
    clock: timers,
    report: (error) => reported.push(error),
  });
  return { auth, bridge, timers, snapshots, reported, net };
}

const NO_SESSION = () => {
  throw 'no_session';
};

// Signed in as `account` through a state reply at start.
async function signedInAs(account, options = {}, routes = {}) {
  const ctx = setup({ 'GET /v2/state': signedIn(account, options), ...routes });
  await ctx.auth.start();
  return ctx;
}

function mounted(ctx) {
  const doc = fakeDocument();
  doc.documentElement.lang = 'en';
  const host = doc.createElement('div');
  doc.body.append(host);
  ctx.auth.mount(host);
  const one = (name) => host.byClass(`mr-cloud-${name}`)[0] ?? null;
  const buttons = () => one('actions').children.map((node) => node.textContent);
  const press = (label) =>
    one('actions')
      .children.find((node) => node.textContent === label)
      .click();
  return { doc, host, one, buttons, press };
}

const submit = (view) => view.one('form').fire('submit', { preventDefault() {} });
const type = (input, value) => {
  input.value = value;
  input.fire('input');
};

describe('cloudError', () => {
  test('normalises the shapes a failure arrives in', () => {
    const cases = [
      ['a host error string', 'no_session', { code: 'no_session' }],
      ['a JSON text', '{"status":429,"error":{"code":"slow_down","retryAfter":5}}', { status: 429, code: 'slow_down', retryAfter: 5 }],
      ['a JSON text that is not an object', '42', { code: '42' }],
      ['statusCode and a text error', { statusCode: 401, error: 'unauthorized' }, { status: 401, code: 'unauthorized' }],
      ['a top-level code wins over the inner one', { code: 'a', error: { code: 'b', minVersion: '2.0.0' } }, { code: 'a', minVersion: '2.0.0' }],
      ['a status that is not a number', { status: '500', code: 'x' }, { code: 'x' }],
      ['a page Error', new Error('host unavailable: cloud_request'), { code: 'host unavailable: cloud_request' }],
      ['nothing usable', null, {}],
    ];
    for (const [name, input, expected] of cases) assert.deepEqual({ ...cloudError(input) }, expected, name);
  });
});

describe('createCloudCopy', () => {
  test('the translator, then the cloud table in the page language, then the English texts', () => {
    const saved = globalThis.document;
    globalThis.document = { documentElement: { lang: 'ja' } };
    try {
      const studio = { login: 'Log in here' };
      const { text } = createCloudCopy((key) => studio[key] ?? key);
      assert.equal(text('login'), 'Log in here');
      assert.equal(text('devices'), 'デバイス');
      const empty = createCloudCopy(() => '', { onlyHere: 'Only {what} here' });
      assert.equal(empty.text('onlyHere', { what: 'this' }), 'Only this here');
      assert.equal(empty.text('onlyHere'), 'Only {what} here');
      assert.equal(empty.text('noSuchKey'), 'noSuchKey');
    } finally {
      globalThis.document = saved;
    }
  });
});

// The account cases that matter most, each on a fresh module.
const ACCOUNT_CASES = [
  [
    'an equal revision updates the status without onSnapshot; an older one is ignored',
    async () => {
      const ctx = await signedInAs('acct-a', { revision: 5 });
      assert.deepEqual(ctx.snapshots, [5]);
      ctx.bridge.route('GET /v2/equal', { status: 200, data: snapshot('acct-a', 5, 'challenge') });
      ctx.bridge.route('GET /v2/older', { status: 200, data: snapshot('acct-a', 4, 'banned') });
      await ctx.auth.request('GET', '/v2/equal');
      assert.equal(ctx.auth.getState().status, 'challenge');
      await ctx.auth.request('GET', '/v2/older');
      assert.equal(ctx.auth.getState().status, 'challenge');
      assert.deepEqual(ctx.snapshots, [5]);
    },
  ],
  [
    'a state reply for B that arrives after a newer sign-in as C is discarded',
    async () => {
      const state = held();
      const ctx = setup({ 'GET /v2/state': state.handler, 'POST /v2/auth/email/verify': signedIn('acct-c', { email: 'c@example.com' }) });
      const starting = ctx.auth.start();
      await settle();
      // The start is a transition too: it has to end before the sign-in.
      await assert.rejects(ctx.auth.verifyCode('c@example.com', '123456'), { code: 'cloud_auth_busy' });
      state.release(signedIn('acct-b'));
      await starting;
      ctx.bridge.route('GET /v2/state', held().handler);
      // B's state is asked again as a request, and the sign-in as C overtakes it.
      const late = held();
      ctx.bridge.route('GET /v2/late', late.handler);
      const pending = ctx.auth.request('GET', '/v2/late');
      await settle();
      await ctx.auth.verifyCode('c@example.com', '123456');
      late.release({ status: 200, data: snapshot('acct-b', 9, 'banned') });
      assert.equal((await rejected(pending)).code, 'stale_cloud_session');
      assert.deepEqual({ ...ctx.auth.getState() }, { accountId: 'acct-c', email: 'c@example.com', status: 'active', minVersion: null });
    },
  ],
  [
    '"no_session" at start signs in anonymously, but not once the session has expired',
    async () => {
      const ctx = setup({ 'GET /v2/state': NO_SESSION, 'POST /v2/auth/anonymous': signedIn('acct-anon') });
      await ctx.auth.start();
      assert.equal(ctx.auth.getState().accountId, 'acct-anon');
      const anonymous = ctx.bridge.requests().find((r) => r.path === '/v2/auth/anonymous');
      assert.deepEqual(anonymous, { method: 'POST', path: '/v2/auth/anonymous', session: 'none', body: {} });
      ctx.bridge.route('GET /v2/works', { status: 401, data: { code: 'session_expired', retryAfter: null, minVersion: null } });
      await assert.rejects(ctx.auth.request('GET', '/v2/works'), { status: 401, code: 'session_expired' });
      assert.equal(ctx.auth.getState().status, 'expired');
      await assert.rejects(ctx.auth.start(), { code: 'no_session' });
      assert.equal(ctx.bridge.sent('POST /v2/auth/anonymous'), 1);
      assert.deepEqual({ ...ctx.auth.getState() }, { accountId: null, email: null, status: 'expired', minVersion: null });
    },
  ],
  [
    'a second transition while one runs fails with "cloud_auth_busy" and sends nothing',
    async () => {
      const send = held();
      const ctx = await signedInAs('acct-a', {}, { 'POST /v2/auth/email/send': send.handler });
      const first = ctx.auth.sendCode('a@example.com');
      for (const second of [() => ctx.auth.logout(), () => ctx.auth.sendCode('b@example.com'), () => ctx.auth.verifyCode('a@example.com', '123456')]) {
        await assert.rejects(second(), { code: 'cloud_auth_busy' });
      }
      await assert.rejects(ctx.auth.request('GET', '/v2/works'), { code: 'no_active_cloud_session' });
      send.release({ status: 200, data: null });
      await first;
      assert.equal(ctx.bridge.requests().length, 2);
    },
  ],
  [
    'two code requests to one address within 60 s: the second is blocked; another address is free',
    async () => {
      const ctx = setup({
        'GET /v2/state': NO_SESSION,
        'POST /v2/auth/anonymous': signedIn('acct-a'),
        'POST /v2/auth/email/send': { status: 200, data: null },
      });
      await ctx.auth.start();
      const view = mounted(ctx);
      view.press('Sign in');
      type(view.one('input'), ' Ann@Example.com ');
      submit(view);
      await settle();
      assert.equal(view.one('modal-hint').textContent, 'Enter the 6-digit code sent to your email.');
      const resend = view.one('resend');
      assert.equal(resend.disabled, true);
      assert.equal(resend.textContent, 'Resend in 60 s');
      ctx.timers.advance(30000);
      assert.equal(resend.textContent, 'Resend in 30 s');
      resend.click();
      await settle();
      assert.equal(ctx.bridge.sent('POST /v2/auth/email/send'), 1);
      // A new dialog for the same address, written otherwise, is still blocked.
      view.press('Sign in');
      type(view.one('input'), 'ann@example.com');
      const send = view.one('button--primary');
      assert.deepEqual([send.disabled, send.textContent], [true, 'Resend in 30 s']);
      submit(view);
      type(view.one('input'), 'bob@example.com');
      assert.deepEqual([send.disabled, send.textContent], [false, 'Send code']);
      submit(view);
      await settle();
      const sent = ctx.bridge.requests().filter((r) => r.path === '/v2/auth/email/send');
      assert.deepEqual(
        sent.map((r) => [r.session, r.body.email]),
        [
          ['none', 'Ann@Example.com'],
          ['none', 'bob@example.com'],
        ],
      );
      ctx.timers.advance(30000);
      view.press('Sign in');
      type(view.one('input'), 'ann@example.com');
      assert.equal(view.one('button--primary').disabled, false);
    },
  ],
  [
    'a 429 with retryAfter 120 blocks resending for two minutes',
    async () => {
      const ctx = await signedInAs(
        'acct-a',
        {},
        { 'POST /v2/auth/email/send': { status: 429, data: { code: 'cloud_http_error', retryAfter: 120, minVersion: null } } },
      );
      const view = mounted(ctx);
      view.press('Link email');
      type(view.one('input'), 'a@example.com');
      submit(view);
      await settle();
      assert.equal(view.one('modal-hint').textContent, 'Please wait before requesting another code.');
      const send = view.one('button--primary');
      assert.equal(send.textContent, 'Resend in 120 s');
      ctx.timers.advance(119000);
      assert.deepEqual([send.disabled, send.textContent], [true, 'Resend in 1 s']);
      ctx.timers.advance(1000);
      assert.deepEqual([send.disabled, send.textContent], [false, 'Send code']);
      const [bind] = ctx.bridge.requests().filter((r) => r.path === '/v2/auth/email/send');
      assert.deepEqual(bind, {
        method: 'POST',
        path: '/v2/auth/email/send',
        session: 'required',
        expectedAccountId: 'acct-a',
        body: { email: 'a@example.com' },
      });
    },
  ],
  [
    '"12345a" fails with "invalid_otp_format" and sends nothing',
    async () => {
      const ctx = setup({ 'POST /v2/auth/email/verify': signedIn('acct-a') });
      for (const code of ['12345a', '12345', '1234567', '１２３４５６', 123456]) {
        await assert.rejects(ctx.auth.verifyCode('a@example.com', code), { code: 'invalid_otp_format' }, String(code));
      }
      assert.equal(ctx.bridge.calls.length, 0);
    },
  ],
  [
    'a ten-digit lastSeenAt is read as seconds and shown as its date',
    async () => {
      const device = { deviceName: 'Desk <b>PC</b>', appVersion: '0.1.2', lastSeenAt: 1700000000, revoked: true };
      const ctx = await signedInAs(
        'acct-a',
        {},
        { 'GET /v2/auth/devices': { status: 200, data: { devices: [device, 'junk', { last_seen_at: 1700000000000 }] } } },
      );
      const view = mounted(ctx);
      view.press('Devices');
      await settle();
      const date = new Date(1700000000 * 1000).toLocaleDateString('en');
      assert.deepEqual(
        view.host.byClass('mr-cloud-device').map((row) => row.textContent),
        [`Desk <b>PC</b> · 0.1.2 · ${date} · Signed out`, `Unnamed device · ${date}`],
      );
      assert.doesNotMatch(date, /1970/);
    },
  ],
];

describe('account cases', () => {
  for (const [name, run] of ACCOUNT_CASES) test(name, run);
});

describe('account state', () => {
  test('session-wide replies move the state: upgrade, challenge, banned', async () => {
    const cases = [
      [{ status: 426, data: { code: 'upgrade_required', retryAfter: null, minVersion: '0.3.0' } }, 'upgrade', '0.3.0'],
      [{ status: 426, data: null }, 'upgrade', null],
      [{ status: 403, data: { code: 'account_challenge' } }, 'challenge', null],
      [{ status: 403, data: { error: 'banned' } }, 'banned', null],
    ];
    for (const [reply, status, minVersion] of cases) {
      const ctx = await signedInAs('acct-a', {}, { 'GET /v2/works': reply });
      await assert.rejects(ctx.auth.request('GET', '/v2/works'), { status: reply.status });
      assert.deepEqual({ ...ctx.auth.getState() }, { accountId: 'acct-a', email: null, status, minVersion }, JSON.stringify(reply));
    }
  });

  test('in upgrade a request fails with 426 unsent, and a newer snapshot does not leave it; a sign-out does', async () => {
    const ctx = await signedInAs('acct-a', { revision: 1 }, { 'GET /v2/brush': { status: 426, data: { code: 'upgrade_required', minVersion: '0.3.0' } } });
    await assert.rejects(ctx.auth.request('GET', '/v2/brush'));
    ctx.bridge.route('POST /v2/auth/email/verify', signedIn('acct-a', { revision: 2 }));
    const before = ctx.bridge.calls.length;
    await assert.rejects(ctx.auth.request('GET', '/v2/works'), { status: 426, code: 'upgrade_required', minVersion: '0.3.0' });
    await assert.rejects(ctx.auth.sendCode('a@example.com'), { status: 426 });
    assert.equal(ctx.bridge.calls.length, before);
    ctx.bridge.route('POST /v2/auth/logout', { status: 200, data: null });
    await ctx.auth.logout();
    assert.deepEqual({ ...ctx.auth.getState() }, { accountId: null, email: null, status: 'signed-out', minVersion: null });
  });

  test('a sign-out resets the revision, so the same account signed in again hands its snapshot on', async () => {
    const ctx = await signedInAs('acct-a', { revision: 3 }, { 'POST /v2/auth/logout': { status: 200, data: null } });
    await ctx.auth.logout();
    ctx.bridge.route('POST /v2/auth/email/verify', signedIn('acct-a', { email: 'a@example.com', revision: 3 }));
    await ctx.auth.verifyCode('a@example.com', '123456');
    assert.deepEqual(ctx.snapshots, [3, 3]);
    const [logout] = ctx.bridge.requests().filter((r) => r.path === '/v2/auth/logout');
    assert.deepEqual(logout, { method: 'POST', path: '/v2/auth/logout', session: 'required', expectedAccountId: 'acct-a' });
  });

  test('a failed sign-out leaves the account as it was', async () => {
    const ctx = await signedInAs('acct-a', {}, { 'POST /v2/auth/logout': () => Promise.reject('cloud_transport_failed') });
    const before = ctx.auth.getState();
    await assert.rejects(ctx.auth.logout(), { code: 'cloud_transport_failed' });
    assert.equal(ctx.auth.getState(), before);
  });

  test('refusals without a request: offline, no account, bind with an e-mail, a bad sign-in reply', async () => {
    const ctx = await signedInAs('acct-a', { email: 'a@example.com' });
    const sent = ctx.bridge.calls.length;
    await assert.rejects(ctx.auth.sendCode('b@example.com', 'bind'), { code: 'no_anonymous_session' });
    ctx.net.online = false;
    await assert.rejects(ctx.auth.request('GET', '/v2/works'), { code: 'cloud_offline' });
    assert.equal(ctx.bridge.calls.length, sent);
    assert.equal(ctx.auth.getState().status, 'active');
    const fresh = setup();
    await assert.rejects(fresh.auth.request('GET', '/v2/works'), { code: 'no_active_cloud_session' });
    await assert.rejects(fresh.auth.sendCode('b@example.com', 'bind'), { code: 'no_anonymous_session' });
    assert.equal(fresh.bridge.calls.length, 0);
    // The account of the reply must be the snapshot's.
    ctx.net.online = true;
    ctx.bridge.route('POST /v2/auth/email/verify', { status: 200, data: { accountId: 'acct-b', email: 'b@example.com', snapshot: snapshot('acct-c', 1) } });
    await assert.rejects(ctx.auth.verifyCode('b@example.com', '123456'), { code: 'invalid_cloud_response' });
    assert.equal(ctx.auth.getState().accountId, 'acct-a');
  });

  test('a listener that throws is reported and the others are still told', async () => {
    const ctx = setup({ 'GET /v2/state': signedIn('acct-a') });
    const seen = [];
    ctx.auth.subscribe(() => {
      throw new Error('listener broke');
    });
    ctx.auth.subscribe((state) => seen.push(state.accountId));
    await ctx.auth.start();
    assert.deepEqual(seen, [null, 'acct-a']);
    assert.equal(ctx.reported.length, 2);
  });

  test('request sends the caller’s fields with the session fields of the account', async () => {
    const ctx = await signedInAs('acct-a', {}, { 'PUT /v2/works/draw-1': { status: 200, data: { ok: true } } });
    const work = {
      body: [137, 80],
      contentType: 'image/png',
      workMetadata: { kind: 'fish', name: 'A', meta: {} },
      ifMatch: '"none"',
      session: 'none',
      expectedAccountId: 'acct-z',
      extra: 1,
    };
    assert.deepEqual(await ctx.auth.request('PUT', '/v2/works/draw-1', work), { ok: true });
    const [, put] = ctx.bridge.requests();
    assert.deepEqual(put, {
      method: 'PUT',
      path: '/v2/works/draw-1',
      body: [137, 80],
      contentType: 'image/png',
      workMetadata: { kind: 'fish', name: 'A', meta: {} },
      ifMatch: '"none"',
      session: 'required',
      expectedAccountId: 'acct-a',
    });
  });
});

describe('panel', () => {
  test('chip, notice and actions follow the account', async () => {
    const cases = [
      ['signed out', null, null, 'Not connected', 'signed-out', null, ['Sign in']],
      ['anonymous', signedIn('acct-a'), null, 'Anonymous cloud account', 'active', null, ['Link email', 'Sign in', 'Devices', 'Sign out']],
      ['with an e-mail', signedIn('acct-a', { email: '<i>a</i>@example.com' }), null, '<i>a</i>@example.com', 'active', null, ['Devices', 'Sign out']],
      [
        'challenge',
        signedIn('acct-a', { status: 'challenge' }),
        null,
        'Anonymous cloud account',
        'challenge',
        'Account verification is required. Contact support if you cannot proceed.',
        ['Link email', 'Sign in', 'Devices', 'Sign out'],
      ],
      [
        'upgrade',
        signedIn('acct-a'),
        { status: 426, data: { minVersion: '0.3.0' } },
        'Anonymous cloud account',
        'upgrade_required',
        'Update Marevo to version 0.3.0 or later to continue using cloud features.',
        [],
      ],
      [
        'expired',
        signedIn('acct-a'),
        { status: 401, data: { code: 'session_revoked' } },
        'Not connected',
        'expired',
        'Your cloud session has ended. Sign in again.',
        ['Sign in'],
      ],
    ];
    for (const [name, state, failure, chip, chipState, notice, actions] of cases) {
      const ctx = setup({ 'GET /v2/state': state ?? NO_SESSION, 'POST /v2/auth/anonymous': () => Promise.reject('cloud_signed_out'), 'GET /v2/fail': failure });
      const view = mounted(ctx);
      await ctx.auth.start().catch(() => {});
      if (failure) await ctx.auth.request('GET', '/v2/fail').catch(() => {});
      const shown = view.one('notice');
      assert.deepEqual(
        [view.one('status').textContent, view.one('status').dataset.state, shown.hidden ? null : shown.textContent, view.buttons()],
        [chip, chipState, notice, actions],
        name,
      );
    }
  });

  test('sign-out disables its button while it runs and shows the failure text', async () => {
    const logout = held();
    const ctx = await signedInAs('acct-a', {}, { 'POST /v2/auth/logout': logout.handler });
    const view = mounted(ctx);
    view.press('Sign out');
    const button = () => view.one('actions').children.find((node) => node.textContent === 'Sign out');
    assert.equal(button().disabled, true);
    logout.release({ status: 503, data: { code: 'cloud_http_error' } });
    await settle();
    assert.equal(button().disabled, false);
    assert.equal(view.one('hint').textContent, 'Cloud request failed. Please try again.');
    assert.equal(ctx.auth.getState().accountId, 'acct-a');
  });

  test('a reply for a closed dialog does not write into the next one; upgrade closes the dialog', async () => {
    const devices = held();
    const ctx = await signedInAs('acct-a', {}, { 'GET /v2/auth/devices': devices.handler, 'GET /v2/old': { status: 426, data: null } });
    const view = mounted(ctx);
    view.press('Devices');
    view.press('Sign in');
    devices.release({ status: 200, data: [{ deviceName: 'Old PC' }] });
    await settle();
    assert.equal(view.one('modal-title').textContent, 'Sign in');
    assert.equal(view.host.byClass('mr-cloud-device').length, 0);
    assert.ok(view.one('form'));
    await ctx.auth.request('GET', '/v2/old').catch(() => {});
    assert.equal(view.one('modal').hidden, true);
    assert.equal(ctx.timers.pending(), 0, 'the label timer stops with its dialog');
  });

  test('a verified code closes the dialog and shows the address', async () => {
    const ctx = await signedInAs(
      'acct-a',
      {},
      {
        'POST /v2/auth/email/send': { status: 200, data: null },
        'POST /v2/auth/email/verify': signedIn('acct-a', { email: 'a@example.com', revision: 2 }),
      },
    );
    const view = mounted(ctx);
    view.press('Link email');
    type(view.one('input'), 'a@example.com');
    submit(view);
    await settle();
    const code = view.one('otp');
    assert.deepEqual(
      [code.getAttribute('autocomplete'), code.getAttribute('inputmode'), code.getAttribute('pattern'), code.getAttribute('maxlength')],
      ['one-time-code', 'numeric', '[0-9]{6}', '6'],
    );
    assert.equal(view.one('input').readOnly, true);
    code.value = '12345a';
    submit(view);
    await settle();
    assert.equal(view.one('modal-hint').textContent, 'Enter a valid 6-digit code.');
    // The service's answer for a wrong or expired code has its own text.
    const rightCode = signedIn('acct-a', { email: 'a@example.com', revision: 2 });
    ctx.bridge.route('POST /v2/auth/email/verify', { status: 400, data: { code: 'invalid_otp' } });
    code.value = '654321';
    submit(view);
    await settle();
    assert.equal(view.one('modal-hint').textContent, 'That code is wrong or has expired. Check it, or send a new one.');
    assert.equal(view.one('modal').hidden, false);
    ctx.bridge.route('POST /v2/auth/email/verify', rightCode);
    code.value = '123456';
    submit(view);
    await settle();
    assert.equal(view.one('modal').hidden, true);
    assert.equal(view.one('status').textContent, 'a@example.com');
    const verify = ctx.bridge.requests().findLast((r) => r.path === '/v2/auth/email/verify');
    assert.deepEqual(verify.body, { email: 'a@example.com', code: '123456' });
    assert.equal(verify.session, 'required');
  });
});
