import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';
import { createFishRaidClient } from '../../../web/fish-raid-client.js';
import { startFakeService } from '../../support/fake-service.mjs';
import { fakeTimers, settle } from '../../support/fake-timers.mjs';

const HEARTBEAT = '/api/raid/heartbeat';
const IDENTITY = Object.freeze({ userId: 'mr_abc_123456', code: 'ABCD2345', displayName: '鱼缸主人' });
const PROFILE = Object.freeze({ name: 'Brambel', skinId: 'tabby', accessories: ['bell'] });
const FISH = Object.freeze([{ fishId: 'f1', name: '小鱼', inkTier: 2, payload: { body: 'small' } }]);

let service;
before(async () => {
  service = await startFakeService();
});
after(() => service.close());
beforeEach(() => {
  service.requests.length = 0;
  service.route(`POST ${HEARTBEAT}`, () => ({ json: { ok: true, catOnline: true } }));
});

// Values handed to a callback, and a promise for the next one.
function heard() {
  const values = [];
  const waiters = [];
  const push = (value) => {
    values.push(value);
    for (const waiter of waiters.splice(0)) waiter(value);
  };
  push.values = values;
  push.next = () => new Promise((resolve) => waiters.push(resolve));
  return push;
}

function client(options = {}) {
  return createFishRaidClient({
    apiBase: service.origin,
    getIdentity: () => IDENTITY,
    getCatStatus: async () => ({ catOnline: true, catProfile: PROFILE }),
    getTankFish: () => FISH,
    ...options,
  });
}

test('a heartbeat sends the identity, the cat and the tank fish, and keeps the reply as the state', async () => {
  const onSync = heard();
  service.route(`POST ${HEARTBEAT}`, () => ({
    json: { ok: true, catOnline: true, canDispatchToday: true, incomingRaid: { raidId: 'r1', attackerName: 'Ann' }, extra: 'dropped' },
  }));
  const raid = client({ onSync });
  const state = await raid.heartbeat();
  const [request] = service.to(HEARTBEAT);
  assert.equal(request.method, 'POST');
  assert.match(request.headers['content-type'], /^application\/json/);
  assert.deepEqual(request.body, {
    userId: IDENTITY.userId,
    code: IDENTITY.code,
    displayName: IDENTITY.displayName,
    catOnline: true,
    catProfile: PROFILE,
    tankFish: FISH,
    closing: false,
  });
  assert.deepEqual(state, {
    ok: true,
    catOnline: true,
    canDispatchToday: true,
    incomingRaid: { raidId: 'r1', attackerName: 'Ann' },
    outgoingRaid: null,
    heldTrophies: [],
    missingFish: [],
    notices: [],
  });
  assert.deepEqual(onSync.values, [state]);
  assert.equal(raid.getLastState(), state);
});

test('a cat status or tank fish that fails sends the cat offline and no fish; no identity sends nothing', async () => {
  const cases = [
    // what, options, cat online, profile, tank fish
    ['the cat status throws', { getCatStatus: () => Promise.reject(new Error('no host')) }, false, null, FISH],
    ['the cat status is null', { getCatStatus: async () => null }, false, null, FISH],
    [
      'the tank fish throw',
      {
        getTankFish: () => {
          throw new Error('gone');
        },
      },
      true,
      PROFILE,
      [],
    ],
    ['the tank fish are no list', { getTankFish: () => 'fish' }, true, PROFILE, []],
  ];
  for (const [what, options, catOnline, catProfile, tankFish] of cases) {
    service.requests.length = 0;
    await client(options).heartbeat();
    const [request] = service.to(HEARTBEAT);
    assert.deepEqual([request.body.catOnline, request.body.catProfile, request.body.tankFish], [catOnline, catProfile, tankFish], what);
  }
  service.requests.length = 0;
  for (const identity of [null, {}, { userId: '' }, { userId: 7.5 }]) assert.equal(await client({ getIdentity: () => identity }).heartbeat(), null);
  assert.equal(service.requests.length, 0);
});

test('a heartbeat asked for while one is in flight answers the last state without a request; a closing one still goes out', async () => {
  const raid = client();
  const first = await raid.heartbeat();
  service.route(`POST ${HEARTBEAT}`, (request) => (request.body.closing ? { json: { ok: true } } : { hold: true }));
  const held = raid.heartbeat();
  await service.waitFor(() => service.to(HEARTBEAT).length === 2);
  assert.equal(service.heldCount(HEARTBEAT), 1);
  assert.equal(await raid.heartbeat(), first, 'the last state');
  assert.equal(service.to(HEARTBEAT).length, 2, 'no request for it');
  const closing = await raid.heartbeat({ closing: true });
  assert.equal(closing.ok, true);
  const bodies = service.to(HEARTBEAT).map((r) => r.body);
  assert.equal(bodies.length, 3);
  assert.deepEqual([bodies[2].closing, bodies[2].catOnline, bodies[2].catProfile, bodies[2].tankFish], [true, false, null, null]);
  service.release(HEARTBEAT, { json: { ok: true, canDispatchToday: true } });
  const second = await held;
  assert.equal(second.canDispatchToday, true);
  assert.equal(raid.getLastState(), second);
  // Answered at once, so the check does not wait out the request's time limit.
  service.route(`POST ${HEARTBEAT}`, () => ({ json: { ok: true, catOnline: true } }));
  await raid.heartbeat();
  assert.equal(service.to(HEARTBEAT).length, 4, 'free again once the held one answered');
});

test('failed replies answer a plain error, keep the last state and reach no handler', async () => {
  const cases = [
    // what, rule, error
    ['text that is not JSON', () => ({ text: '<html>busy</html>' }), 'bad_json'],
    ['JSON that is no object', () => ({ json: [1, 2] }), 'bad_json'],
    ['a refusal', () => ({ json: { ok: false, error: 'too_fast' } }), 'too_fast'],
    ['a refusal with an odd error', () => ({ json: { ok: false, error: { code: 1 } } }), ''],
    ['a server error that claims success', () => ({ status: 500, json: { ok: true } }), ''],
  ];
  const onSync = heard();
  const raid = client({ onSync });
  const kept = await raid.heartbeat();
  for (const [what, rule, error] of cases) {
    service.route(`POST ${HEARTBEAT}`, rule);
    const reply = await raid.heartbeat();
    assert.equal(reply.ok, false, what);
    assert.equal(reply.error, error, what);
    assert.equal(raid.getLastState(), kept, what);
  }
  assert.equal(onSync.values.length, 1);
});

test('without fetch, without a base and without a server every call answers an error and never throws', async () => {
  const calls = [
    ['heartbeat', (raid) => raid.heartbeat()],
    ['bind', (raid) => raid.bindFriend('ABCD2345')],
    ['friends', (raid) => raid.listFriends()],
    ['start', (raid) => raid.startRaid('mr_b')],
    ['catch', (raid) => raid.catchRaider('r1')],
    ['return', (raid) => raid.returnFish('s1')],
  ];
  const closed = await startFakeService();
  const closedOrigin = closed.origin;
  await closed.close();
  const cases = [
    // what, options, error
    ['no fetch', { fetchImpl: null }, 'no_fetch'],
    ['an empty base', { apiBase: '' }, 'network'],
    ['a closed port', { apiBase: closedOrigin }, 'network'],
    [
      'a fetch that throws at once',
      {
        fetchImpl: () => {
          throw new TypeError('bad');
        },
      },
      'network',
    ],
  ];
  for (const [what, options, error] of cases) {
    for (const [name, run] of calls) assert.deepEqual(await run(client(options)), { ok: false, error }, `${what}: ${name}`);
  }
  let looked = 0;
  const lookups = { getCatStatus: async () => (looked++, null), getTankFish: () => (looked++, []) };
  await client({ ...lookups, apiBase: '' }).heartbeat();
  await client({ ...lookups, fetchImpl: null }).heartbeat();
  assert.equal(looked, 0, 'without a service the cat and the fish are not looked up');
  assert.equal(service.requests.length, 0);
});

test('a request that never answers times out, and the next heartbeat goes out', { timeout: 10000 }, async () => {
  service.route(`POST ${HEARTBEAT}`, () => ({ hold: true }));
  // The time bound runs on the test's clock, once the service holds the
  // request: a slow machine cannot end it before it arrived.
  const timers = fakeTimers();
  const raid = client({ timeoutMs: 50, setTimer: timers.setTimer, clearTimer: timers.clearTimer });
  let settled = false;
  const first = raid.heartbeat().finally(() => (settled = true));
  await service.waitFor((request) => request.path === HEARTBEAT);
  timers.advance(49);
  await settle();
  assert.equal(settled, false, 'still waiting before its time');
  timers.advance(1);
  assert.deepEqual(await first, { ok: false, error: 'network' });
  service.route(`POST ${HEARTBEAT}`, () => ({ json: { ok: true, catOnline: true } }));
  const state = await raid.heartbeat();
  assert.equal(state.ok, true);
  assert.equal(service.to(HEARTBEAT).length, 2);
  service.release(HEARTBEAT, { json: { ok: true } }, { all: true });
});

test('start sends one heartbeat at once and one every 15 s; stop ends them with a closing one', async () => {
  const timers = fakeTimers();
  const onSync = heard();
  const raid = client({ onSync, setTimer: timers.setTimer, clearTimer: timers.clearTimer });
  let synced = onSync.next();
  raid.start();
  raid.start();
  await synced;
  assert.equal(service.to(HEARTBEAT).length, 1, 'one at once, a second start adds none');
  timers.advance(14999);
  await settle();
  assert.equal(service.to(HEARTBEAT).length, 1);
  synced = onSync.next();
  timers.advance(1);
  await synced;
  assert.equal(service.to(HEARTBEAT).length, 2);
  synced = onSync.next();
  timers.advance(15000);
  await synced;
  assert.equal(service.to(HEARTBEAT).length, 3);
  const closing = await raid.stop();
  assert.equal(closing.ok, true);
  const last = service.to(HEARTBEAT).at(-1);
  assert.equal(last.body.closing, true);
  timers.advance(60000);
  await settle();
  assert.equal(service.to(HEARTBEAT).length, 4, 'no heartbeat after stop');
  assert.equal(onSync.values.length, 3, 'the closing reply reaches no handler');
  assert.equal(await raid.stop({ notifyClosing: false }), null);
  assert.equal(service.to(HEARTBEAT).length, 4);
});

test('notices go to onNotices after the sync, and a reply after stop reaches no handler', async () => {
  const onSync = heard();
  const onNotices = heard();
  const notices = [{ type: 'raid_caught', defenderName: 'Bo' }];
  service.route(`POST ${HEARTBEAT}`, () => ({ json: { ok: true, notices } }));
  const order = [];
  const raid = client({ onSync: (s) => (order.push('sync'), onSync(s)), onNotices: (n) => (order.push('notices'), onNotices(n)) });
  await raid.heartbeat();
  assert.deepEqual(order, ['sync', 'notices']);
  assert.deepEqual(onNotices.values[0], [{ type: 'raid_caught', attackerName: '', defenderName: 'Bo', holderName: '', fishName: '' }]);
  service.route(`POST ${HEARTBEAT}`, () => ({ hold: true }));
  const held = raid.heartbeat();
  await service.waitFor(() => service.to(HEARTBEAT).length === 2);
  await raid.stop({ notifyClosing: false });
  service.release(HEARTBEAT, { json: { ok: true, notices } });
  await held;
  assert.equal(onSync.values.length, 1);
  assert.equal(onNotices.values.length, 1);
});

test('a throwing handler does not break the client', async () => {
  const raid = client({
    onSync: () => {
      throw new Error('page');
    },
  });
  assert.equal((await raid.heartbeat()).ok, true);
  assert.equal((await raid.heartbeat()).ok, true);
});

test('the tab calls send their bodies and answer checked replies', async () => {
  const cases = [
    // what, call, route, rule, sent, answer
    [
      'bind trims and upper-cases the code',
      (raid) => raid.bindFriend(' abcd2345 '),
      'POST /api/raid/friends/bind',
      { json: { ok: true, alreadyFriends: true, friendName: 'Ann' } },
      { userId: IDENTITY.userId, ownCode: IDENTITY.code, displayName: IDENTITY.displayName, friendCode: 'ABCD2345' },
      { ok: true, alreadyFriends: true, friendName: 'Ann' },
    ],
    [
      'a refused bind keeps the error code',
      (raid) => raid.bindFriend('x'),
      'POST /api/raid/friends/bind',
      { json: { ok: false, error: 'invalid_friend_code' } },
      { userId: IDENTITY.userId, ownCode: IDENTITY.code, displayName: IDENTITY.displayName, friendCode: 'X' },
      { ok: false, error: 'invalid_friend_code' },
    ],
    [
      'start',
      (raid) => raid.startRaid('mr_b'),
      'POST /api/raid/start',
      { json: { ok: true, raid: { raidId: 'r9', defenderName: 'Bo', startedAt: 10, endsAt: 900010, secret: 1 } } },
      { attackerId: IDENTITY.userId, defenderId: 'mr_b' },
      { ok: true, raid: { raidId: 'r9', defenderName: 'Bo', startedAt: 10, endsAt: 900010 } },
    ],
    [
      'a start answered with a raid without an id',
      (raid) => raid.startRaid('mr_b'),
      'POST /api/raid/start',
      { json: { ok: true, raid: { raidId: '' } } },
      { attackerId: IDENTITY.userId, defenderId: 'mr_b' },
      { ok: true, raid: null },
    ],
    ['catch', (raid) => raid.catchRaider('r1'), 'POST /api/raid/catch', { json: { ok: true } }, { defenderId: IDENTITY.userId, raidId: 'r1' }, { ok: true }],
    ['return', (raid) => raid.returnFish('s1'), 'POST /api/raid/return', { json: { ok: true } }, { holderId: IDENTITY.userId, stolenId: 's1' }, { ok: true }],
  ];
  for (const [what, run, route, rule, sent, answer] of cases) {
    service.requests.length = 0;
    service.route(route, () => rule);
    assert.deepEqual(await run(client()), answer, what);
    assert.equal(service.requests.length, 1, what);
    assert.deepEqual(service.requests[0].body, sent, what);
  }
});

test('the friend list asks by the URI-encoded user id and keeps at most 200 checked rows', async () => {
  const friend = (n) => ({ userId: `mr_${n}`, displayName: `F${n}`, online: 1, busy: false, canRaid: true, fishCount: n === 1 ? -3 : 4.7 });
  service.route('GET /api/raid/friends', () => ({
    json: { ok: true, friends: [null, { displayName: 'no id' }, ...Array.from({ length: 250 }, (_, n) => friend(n))] },
  }));
  const reply = await client({ getIdentity: () => ({ ...IDENTITY, userId: 'mr a&b=c' }) }).listFriends();
  const [request] = service.to('/api/raid/friends');
  assert.equal(request.method, 'GET');
  assert.deepEqual(request.query, { userId: 'mr a&b=c' });
  assert.equal(reply.ok, true);
  assert.equal(reply.friends.length, 200);
  assert.deepEqual(reply.friends.slice(0, 2), [
    { userId: 'mr_0', displayName: 'F0', online: false, busy: false, canRaid: true, fishCount: 4 },
    { userId: 'mr_1', displayName: 'F1', online: false, busy: false, canRaid: true, fishCount: 0 },
  ]);
});

test('every request skips the cache; only the closing heartbeat is sent to outlive the page', async () => {
  const sent = [];
  const fetchImpl = (url, init) => {
    sent.push([new URL(url).pathname, init.method, init.cache, init.keepalive, init.headers?.['Content-Type'] ?? null]);
    return fetch(url, init);
  };
  service.route('GET /api/raid/friends', () => ({ json: { ok: true, friends: [] } }));
  const raid = client({ fetchImpl });
  await raid.heartbeat();
  await raid.listFriends();
  await raid.stop();
  assert.deepEqual(sent, [
    [HEARTBEAT, 'POST', 'no-store', false, 'application/json'],
    ['/api/raid/friends', 'GET', 'no-store', false, null],
    [HEARTBEAT, 'POST', 'no-store', true, 'application/json'],
  ]);
});

test('a base with a trailing slash gives clean paths', async () => {
  await client({ apiBase: `${service.origin}//` }).heartbeat();
  assert.deepEqual(
    service.requests.map((r) => r.path),
    [HEARTBEAT],
  );
});
