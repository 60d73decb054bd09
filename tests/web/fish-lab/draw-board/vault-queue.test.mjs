// The board's vault calls through the port, against a fake host and a fake
// cloud: the one bag migrate, the cloud routes and their request ids, the
// daily claim that was already made, cloud spends rounded up, the order of
// calls, the ink bridge failure and the draw count sent after a pack.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { boardContextOf, mountDrawBoard } from '../../../../web/fish-lab/draw-board.js';
import { createVaultPort } from '../../../../web/fish-lab/draw-board/vault-port.js';
import { roundedSpend } from '../../../../web/fish-lab/draw-board/vault-queue.js';
import { boardDocument } from '../../../support/board-document.mjs';
import { memoryStorage } from '../../../support/memory-storage.mjs';

const FISH_KEY = 'marevo.m22.draw-fish.v1';
const SETTINGS = Object.freeze({ version: '0.1.2', serviceOrigin: '', siteOrigin: 'http://127.0.0.1:9' });

const hostView = (extra = {}) => ({
  starter_step: 2,
  brush_packs: 1,
  brush_ink: { t1_pearl_aqua: 1000, t2_neon_cyan: 10 },
  unlocked_inks: ['t1_pearl_aqua', 't2_neon_cyan'],
  ink_consumed: {},
  brush_bag_migrated: true,
  ...extra,
});

// The smallest board record the port needs.
function portContext(invoke, cloudRequest = () => null) {
  const ctx = {
    options: { host: typeof invoke === 'function' ? { invoke } : null, cloudRequest },
    inkView: { view: null },
    setInkView(view) {
      ctx.inkView = { view };
    },
  };
  return ctx;
}

// A host that answers from `answers` (name or action kind → reply or a
// function of the args) and notes every call.
function fakeHost(answers) {
  const calls = [];
  const invoke = async (name, args) => {
    const key = args?.action?.kind ?? name;
    calls.push({ name: key, args });
    const answer = answers[key];
    if (answer === undefined) throw new Error(`unexpected ${key}`);
    return typeof answer === 'function' ? answer(args) : answer;
  };
  return { calls, invoke, named: (key) => calls.filter((c) => c.name === key) };
}

function fakeFetch() {
  const sent = [];
  const fetch = async (url, init) => {
    sent.push({ url, init, body: JSON.parse(init.body) });
    return { ok: true };
  };
  return { sent, fetch };
}

describe('the earlier bag goes to the host once', () => {
  const cases = [
    { name: 'the host takes it', flagAfterMigrate: true },
    { name: 'the host still says not migrated', flagAfterMigrate: false },
  ];
  for (const { name, flagAfterMigrate } of cases) {
    test(name, async () => {
      const storage = memoryStorage({ [FISH_KEY]: JSON.stringify({ bag: { glow: 5000, bogus: 3, pearl: 'x' }, fish: [] }) });
      let migrated = false;
      const host = fakeHost({
        vault_get_state: () => hostView({ brush_bag_migrated: migrated }),
        migrate: () => {
          migrated = flagAfterMigrate;
          return { snapshot: hostView({ brush_bag_migrated: flagAfterMigrate, brush_ink: { t2_neon_cyan: 5000 } }) };
        },
      });
      const ctx = portContext(host.invoke);
      const port = createVaultPort(ctx, storage, { settings: SETTINGS, fetch: () => assert.fail('no telemetry') });
      await port.sync();
      await port.sync();
      await port.sync();
      assert.deepEqual(
        host.named('migrate').map((c) => c.args.action),
        [{ kind: 'migrate', ink: { glow: 5000 } }],
      );
      assert.equal(host.named('vault_get_state').length, 3);
      assert.equal(ctx.inkView.view.brush_bag_migrated, flagAfterMigrate);
    });
  }

  test('a view that says nothing of inks is not migrated and refuses actions with the ink bridge', async () => {
    const host = fakeHost({ vault_get_state: { brush_ink: {}, brush_bag_migrated: false } });
    const port = createVaultPort(portContext(host.invoke), memoryStorage());
    await port.sync();
    await assert.rejects(port.open(false), /^Error: inkBridge$/);
    assert.deepEqual(
      host.calls.map((c) => c.name),
      ['vault_get_state', 'vault_get_state'],
    );
  });
});

describe('host actions', () => {
  test('the host is charged the amounts as they are, the work id stays here, and the ledger records them', async () => {
    const storage = memoryStorage();
    const host = fakeHost({
      vault_get_state: hostView({ ink_consumed: undefined }),
      spend: { snapshot: hostView({ ink_consumed: undefined, brush_ink: {} }) },
    });
    const port = createVaultPort(portContext(host.invoke), storage);
    await port.spend({ t1_pearl_aqua: 1000.2, t2_neon_cyan: 0.5 }, 'draw-1');
    assert.deepEqual(host.named('spend')[0].args, { action: { kind: 'spend', ink: { t1_pearl_aqua: 1000.2, t2_neon_cyan: 0.5 } } });
    assert.deepEqual(JSON.parse(storage.getItem('marevo.m31.ink-consumed.vault')), { t1_pearl_aqua: 1000.2, t2_neon_cyan: 0.5 });
  });

  const rounding = [
    { ink: { a: 99.01 }, bag: { a: 1000 }, want: { a: 100 } },
    { ink: { a: 7 }, bag: { a: 7 }, want: { a: 7 } },
    { ink: { a: 5000.2 }, bag: { a: 5000.5 }, want: { a: 5000.5 } },
    { ink: { a: 0 }, bag: {}, want: { a: 0 } },
    { ink: { a: -1, b: Number.NaN, c: 'x', d: 2.5 }, bag: {}, want: { d: 3 } },
  ];
  for (const { ink, bag, want } of rounding) {
    test(`rounded spend of ${JSON.stringify(ink)} with a bag of ${JSON.stringify(bag)}`, () => assert.deepEqual(roundedSpend(ink, bag), want));
  }

  test('the daily pack goes to its own command; an open goes as asked', async () => {
    const host = fakeHost({
      vault_get_state: hostView(),
      vault_claim_daily: { claimed: true, snapshot: hostView({ brush_packs: 2 }) },
      open: { brush: 't1_pearl_aqua', tier: 1, is_new: false, snapshot: hostView() },
    });
    const ctx = portContext(host.invoke);
    const port = createVaultPort(ctx, memoryStorage(), { settings: { ...SETTINGS, siteOrigin: '' }, fetch: () => assert.fail('no telemetry') });
    await port.claimDaily();
    assert.equal(ctx.inkView.view.brush_packs, 2);
    await port.open(true);
    assert.deepEqual(
      host.calls.map((c) => [c.name, c.args]),
      [
        ['vault_get_state', {}],
        ['vault_claim_daily', {}],
        ['vault_get_state', {}],
        ['open', { action: { kind: 'open', starter: true } }],
      ],
    );
  });

  test('calls run one at a time in call order; a failure in the middle stops none after it', async () => {
    let release;
    const slow = new Promise((done) => (release = done));
    const events = [];
    let gets = 0;
    const invoke = async (name, args) => {
      const kind = args?.action?.kind ?? name;
      if (name === 'vault_get_state') {
        gets += 1;
        events.push(`get${gets}`);
        if (gets === 1) await slow;
        return hostView();
      }
      events.push(kind);
      if (kind === 'spend') throw new Error('not_enough_ink');
      return { brush: 't1_pearl_aqua', tier: 1, snapshot: hostView() };
    };
    const port = createVaultPort(portContext(invoke), memoryStorage(), { settings: { ...SETTINGS, siteOrigin: '' } });
    const first = port.open(false);
    const middle = port.spend({ t1_pearl_aqua: 5 });
    const last = port.sync();
    await new Promise((done) => setTimeout(done, 5));
    assert.deepEqual(events, ['get1']);
    release();
    await first;
    await assert.rejects(middle, /not_enough_ink/);
    await last;
    assert.deepEqual(events, ['get1', 'open', 'get2', 'spend', 'get3']);
  });
});

describe('with a cloud session', () => {
  const state = (packs) => ({ payload: { state: hostView({ brush_packs: packs }) } });

  // A cloud that answers by path; `fail` maps a path to an error to throw.
  function fakeCloud({ answers, fail = {} }) {
    const calls = [];
    const request = async (method, path, options) => {
      calls.push({ method, path, body: options?.body });
      if (fail[path]) throw fail[path];
      return answers[path];
    };
    return { calls, request };
  }

  test('actions go to their routes with fresh request ids, and nothing reaches the host', async () => {
    const cloud = fakeCloud({
      answers: {
        '/v2/state': state(1),
        '/v2/brush/open': { inkId: 't1_pearl_aqua', tier: 1, snapshot: state(0) },
        '/v2/brush/spend': state(0),
        '/v2/daily/claim': { snapshot: state(1) },
      },
    });
    const host = fakeHost({});
    const ctx = portContext(host.invoke, () => cloud.request);
    const { sent, fetch } = fakeFetch();
    const port = createVaultPort(ctx, memoryStorage(), { settings: SETTINGS, fetch });
    await port.sync();
    await port.open(false);
    await port.spend({ t1_pearl_aqua: 10.1 }, 'draw-abc');
    await port.claimDaily();
    const uuid = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
    const ids = cloud.calls.slice(1).map((c) => c.body.requestId);
    for (const id of ids) assert.match(id, uuid);
    assert.equal(new Set(ids).size, 3);
    assert.deepEqual(
      cloud.calls.map(({ method, path, body }) => [method, path, body && { ...body, requestId: undefined }]),
      [
        ['GET', '/v2/state', undefined],
        ['POST', '/v2/brush/open', { starter: false, requestId: undefined }],
        ['POST', '/v2/brush/spend', { workId: 'draw-abc', spent: { t1_pearl_aqua: 11 }, requestId: undefined }],
        ['POST', '/v2/daily/claim', { requestId: undefined }],
      ],
    );
    assert.equal(ctx.inkView.view.brush_packs, 1);
    assert.deepEqual(host.calls, []);
    assert.deepEqual(sent, [], 'the draw count is the host build’s');
  });

  test('"daily_already_claimed" reads the state again and is no error; other errors pass on', async () => {
    const already = Object.assign(new Error('daily already claimed'), { code: 'daily_already_claimed' });
    const cloud = fakeCloud({ answers: { '/v2/state': state(4) }, fail: { '/v2/daily/claim': already, '/v2/brush/open': new Error('no_brush_packs') } });
    const ctx = portContext(null, () => cloud.request);
    const port = createVaultPort(ctx, memoryStorage());
    await port.claimDaily();
    assert.equal(ctx.inkView.view.brush_packs, 4);
    assert.deepEqual(
      cloud.calls.map((c) => `${c.method} ${c.path}`),
      ['POST /v2/daily/claim', 'GET /v2/state'],
    );
    await assert.rejects(port.open(false), /no_brush_packs/);
  });

  test('a reply without a state is the ink bridge failure', async () => {
    const cloud = fakeCloud({ answers: { '/v2/state': { payload: {} } } });
    const port = createVaultPort(
      portContext(null, () => cloud.request),
      memoryStorage(),
    );
    await assert.rejects(port.sync(), /^Error: inkBridge$/);
  });

  const away = [
    ['no network', { code: 'cloud_offline' }],
    ['a route the service does not serve', { code: 'not_found', status: 404 }],
    ['a fault of the service', { code: 'cloud_http_error', status: 502 }],
    ['a transport failure', 'cloud_transport_failed'],
  ];
  for (const [name, failure] of away) {
    test(`${name} is the ink bridge failure, for a refresh and an action alike`, async () => {
      const cloud = fakeCloud({ answers: {}, fail: { '/v2/state': failure, '/v2/brush/open': failure } });
      const port = createVaultPort(
        portContext(null, () => cloud.request),
        memoryStorage(),
      );
      await assert.rejects(port.sync(), /^Error: inkBridge$/);
      await assert.rejects(port.open(true), /^Error: inkBridge$/);
    });
  }

  test('a refusal of the service passes on as it is', async () => {
    const refused = Object.freeze({ code: 'not_enough_ink', status: 409 });
    const cloud = fakeCloud({ answers: {}, fail: { '/v2/brush/spend': refused } });
    const port = createVaultPort(
      portContext(null, () => cloud.request),
      memoryStorage(),
    );
    await assert.rejects(port.spend({ t1_pearl_aqua: 5 }, 'draw-a'), (error) => error === refused);
  });

  test('the session is read for every call: signing out sends the next call to the host', async () => {
    let session = fakeCloud({ answers: { '/v2/state': state(1) } }).request;
    const host = fakeHost({ vault_get_state: hostView() });
    const port = createVaultPort(
      portContext(host.invoke, () => session),
      memoryStorage(),
    );
    await port.sync();
    session = null;
    await port.sync();
    assert.equal(host.named('vault_get_state').length, 1);
  });
});

describe('the draw count', () => {
  const opened = (reply) => ({
    vault_get_state: hostView(),
    open: { snapshot: hostView({ unlocked_inks: ['t1_pearl_aqua', 't3_star_pink', 't1_mist_blue'] }), ...reply },
  });

  async function openOnce({ stored = {}, settings = SETTINGS, reply = { brush: 't3_star_pink', tier: 3 } } = {}) {
    const storage = memoryStorage(stored);
    const { sent, fetch } = fakeFetch();
    const port = createVaultPort(portContext(fakeHost(opened(reply)).invoke), storage, { settings, fetch });
    await port.open(false);
    return { sent, storage };
  }

  test('one POST per opened pack, a simple request that outlives the page', async () => {
    const { sent, storage } = await openOnce();
    assert.equal(sent.length, 1);
    const [{ url, init, body }] = sent;
    assert.equal(url, 'http://127.0.0.1:9/api/metrics/draw');
    assert.equal(init.method, 'POST');
    assert.equal(init.keepalive, true);
    assert.deepEqual(init.headers, { 'Content-Type': 'text/plain;charset=UTF-8' });
    assert.match(body.s, /^[0-9a-f]{32}$/);
    assert.deepEqual({ ...body, s: undefined }, { s: undefined, app: 'fish', v: '0.1.2', kind: 'ink', rarity: 't3', total: 1, unlocked: 3 });
    assert.equal(storage.getItem('marevo:install-id'), body.s);
    assert.equal(storage.getItem('marevo:draws-opened'), '1');
  });

  const counts = [
    ['41', 42],
    ['abc', 1],
    ['-3', 1],
    ['1e3', 1],
    ['2.5', 1],
    ['9007199254740993', 1],
    ['', 1],
  ];
  for (const [stored, total] of counts) {
    test(`a stored count of "${stored}" sends total ${total}`, async () => {
      const { sent } = await openOnce({ stored: { 'marevo:draws-opened': stored } });
      assert.equal(sent[0].body.total, total);
    });
  }

  test('a good install id is kept; a malformed one is made anew', async () => {
    const good = 'ab'.repeat(16);
    assert.equal((await openOnce({ stored: { 'marevo:install-id': good } })).sent[0].body.s, good);
    const made = (await openOnce({ stored: { 'marevo:install-id': 'AB'.repeat(16) } })).sent[0].body.s;
    assert.match(made, /^[0-9a-f]{32}$/);
    assert.notEqual(made, 'ab'.repeat(16));
  });

  test('a reply without a tier counts as tier 1', async () => {
    const { sent } = await openOnce({ reply: { brush: 't1_pearl_aqua', tier: null } });
    assert.equal(sent[0].body.rarity, 't1');
  });

  const noOrigin = ['', 'javascript:alert(1)', 'http://127.0.0.1:9/path', 'not a url'];
  for (const siteOrigin of noOrigin) {
    test(`a site origin of ${JSON.stringify(siteOrigin)} sends nothing and counts nothing`, async () => {
      const { sent, storage } = await openOnce({ settings: { ...SETTINGS, siteOrigin } });
      assert.deepEqual(sent, []);
      assert.equal(storage.getItem('marevo:draws-opened'), null);
    });
  }

  test('a failing fetch or storage never fails the open', async () => {
    const storage = memoryStorage();
    storage.failWrites(5);
    const host = fakeHost(opened({ brush: 't1_pearl_aqua', tier: 1 }));
    const port = createVaultPort(portContext(host.invoke), storage, {
      settings: SETTINGS,
      fetch: () => Promise.reject(new Error('offline')),
    });
    const reply = await port.open(false);
    assert.equal(reply.brush, 't1_pearl_aqua');
  });
});

describe('the board’s pack row', () => {
  // Mounts a board on a fake document with the host's answers; `check`
  // gets the board and the document.
  async function withBoard(answers, check) {
    const saved = Object.getOwnPropertyDescriptor(globalThis, 'localStorage');
    Object.defineProperty(globalThis, 'localStorage', { value: memoryStorage(), configurable: true, writable: true });
    try {
      const host = fakeHost(answers);
      const doc = boardDocument(['fx', 'list', 'info', 'roll', 'daily', 'typing', 'pity', 'cat', 'reward', 'reward-text']);
      const board = mountDrawBoard(doc.body, { host: { invoke: host.invoke }, language: () => 'en' });
      await board.syncVault();
      await check(board, (id) => doc.getElementById(`draw-${id}`));
    } finally {
      if (saved) Object.defineProperty(globalThis, 'localStorage', saved);
      else delete globalThis.localStorage;
    }
  }

  test('an ink outside the catalog is the ink bridge failure on the notice line', () =>
    withBoard({ vault_get_state: hostView(), open: { brush: 't9_unknown', tier: 9, snapshot: hostView() }, get_cat_connection: false }, async (board, el) => {
      assert.equal(await board.openBrush(false), null);
      assert.equal(el('info').textContent, 'The ink service isn’t responding. Please try again later.');
      assert.equal(el('reward-text').textContent, '');
      assert.equal(boardContextOf(board).busy, false);
    }));

  const rows = [
    {
      name: 'a starter pack left, the cat application running',
      view: hostView({ starter_step: 1, brush_packs: 3, typing_progress: 1234, typing_target: 3000, pity_t3: 4 }),
      cat: true,
      want: {
        roll: 'Open starter pack 2/2',
        rollOff: false,
        daily: 'Claim daily pack',
        typing: 'Typing 1,234 / 3,000',
        pity: 'Guaranteed in · T3: 6',
        cat: false,
      },
    },
    {
      name: 'no pack, today claimed, no target in the view',
      view: hostView({ brush_packs: 0, daily_login_day: new Date().toISOString().slice(0, 10), typing_target: undefined }),
      cat: 'yes',
      want: { roll: 'Open ink pack (0)', rollOff: true, daily: 'Daily pack claimed', typing: 'Typing 0 / 300', pity: 'Guaranteed in · T3: 10', cat: true },
    },
  ];
  for (const { name, view, cat, want } of rows) {
    test(name, () =>
      withBoard({ vault_get_state: view, get_cat_connection: cat }, (board, el) => {
        assert.deepEqual(
          {
            roll: el('roll').textContent,
            rollOff: el('roll').disabled,
            daily: el('daily').textContent,
            typing: el('typing').textContent,
            pity: el('pity').textContent,
            cat: el('cat').hidden,
          },
          want,
        );
        if (!want.cat) assert.equal(el('cat').textContent, '🐱 +30%');
      }),
    );
  }
});
