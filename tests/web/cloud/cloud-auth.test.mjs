// The account module against a fake command bridge, clock and document:
// its account record, the session epoch, the transition guard, snapshot
// acceptance, and the panel with its dialogs.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { cloudError, createCloudAuth, createCloudCopy } from '../../../web/cloud-auth.js';
import { fakeDocument } from '../../support/fake-dom.mjs';
import { fakeTimers, settle } from '../../support/fake-timers.mjs';
import { fakeBridge, held, rejected, signedIn, snapshot } from './fake-bridge.mjs';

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
