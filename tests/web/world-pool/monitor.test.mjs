// Watching the likes of the fish sent to the pool, against the fake
// service with real fetch; the clock and timers are the test's.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { STORAGE_KEYS } from '../../../web/lib/storage-keys.js';
import {
  POOL_CHECK_EVERY_MS,
  POOL_FIRST_CHECK_MS,
  POOL_LIST_TIMEOUT_MS,
  createPoolFeedbackMonitor,
  readSubmittedPoolFish,
  recordPoolSubmission,
} from '../../../web/world-pool.js';
import { startFakeService } from '../../support/fake-service.mjs';
import { fakeTimers, settle } from '../../support/fake-timers.mjs';
import { memoryStorage } from '../../support/memory-storage.mjs';

const LIST = 'GET /api/pool/list';
let service;

before(async () => {
  service = await startFakeService();
});
after(() => service.close());

// Resolves once a list request made after `seen` requests is held.
const held = (seen) => service.waitFor((r) => r.path === '/api/pool/list' && service.requests.indexOf(r) >= seen);

const record = (id, lastLikes, name = id) => ({ id, localId: `draw-${id}`, name, lastLikes, submittedAt: 1 });
const listing =
  (...fish) =>
  () => ({ json: { fish } });

// A monitor on a page the test controls: its visibility, whether it is
// online, the clock and the timers. `calls` are the requests it made, each
// with `done` settling when its fetch did; `nextFeedback()` resolves with
// the next feedback and the records as stored when it was heard.
function setUp({ records = [record('a', 0)], visible = true, online = true, origin } = {}) {
  const timers = fakeTimers();
  const page = { visibilityState: visible ? 'visible' : 'hidden', online, clock: 0 };
  const listeners = new Set();
  const doc = {
    get visibilityState() {
      return page.visibilityState;
    },
    addEventListener: (type, fn) => type === 'visibilitychange' && listeners.add(fn),
    removeEventListener: (type, fn) => listeners.delete(fn),
  };
  const storage = memoryStorage({ [STORAGE_KEYS.poolSubmitted]: JSON.stringify(records) });
  const calls = [];
  const fetch = (url, init) => {
    const answer = globalThis.fetch(url, init);
    calls.push({ url, init, done: answer.then(settle, settle) });
    return answer;
  };
  const heard = [];
  const waiting = [];
  const onFeedback = (feedback) => {
    const entry = { feedback, stored: readSubmittedPoolFish(storage) };
    const waiter = waiting.shift();
    if (waiter) waiter(entry);
    else heard.push(entry);
  };
  const monitor = createPoolFeedbackMonitor({
    onFeedback,
    settings: { serviceOrigin: origin ?? service.origin },
    storage,
    doc,
    online: () => page.online,
    now: () => page.clock,
    fetch,
    setTimer: timers.setTimer,
    clearTimer: timers.clearTimer,
  });
  return {
    monitor,
    storage,
    calls,
    heard,
    timers,
    nextFeedback: () => (heard.length > 0 ? Promise.resolve(heard.shift()) : new Promise((resolve) => waiting.push(resolve))),
    advance(ms) {
      page.clock += ms;
      timers.advance(ms);
    },
    show(state) {
      page.visibilityState = state;
      for (const fn of listeners) fn();
    },
    page,
    lastLikes: () => readSubmittedPoolFish(storage).map((r) => r.lastLikes),
  };
}

test('the first check comes 10 s after start, then one every 5 minutes, uncached; stop ends them', async () => {
  let likes = 0;
  service.route(LIST, () => ({ json: { fish: [{ id: 'a', likes: ++likes }] } }));
  const page = setUp();
  page.monitor.start();
  page.monitor.start();
  page.advance(POOL_FIRST_CHECK_MS - 1);
  assert.equal(page.calls.length, 0);
  page.advance(1);
  assert.equal(page.calls.length, 1);
  assert.equal(page.calls[0].url, `${service.origin}/api/pool/list`);
  assert.deepEqual([page.calls[0].init.method, page.calls[0].init.cache], ['GET', 'no-store']);
  assert.equal((await page.nextFeedback()).feedback.bonusKeys, 150);
  page.advance(POOL_CHECK_EVERY_MS - 1);
  assert.equal(page.calls.length, 1);
  page.advance(1);
  assert.equal(page.calls.length, 2);
  assert.deepEqual((await page.nextFeedback()).feedback.items, [{ id: 'a', name: 'a', delta: 1, likes: 2 }]);
  page.monitor.stop();
  page.advance(POOL_CHECK_EVERY_MS * 3);
  assert.equal(page.calls.length, 2);
  assert.equal(page.timers.pending(), 0);
});

test('no check while hidden, offline, without records or without a service', async () => {
  service.route(LIST, listing({ id: 'a', likes: 3 }));
  const cases = [
    ['hidden', { visible: false }],
    ['offline', { online: false }],
    ['no records', { records: [] }],
    ['only unusable records', { records: [{ id: '' }, { id: null }] }],
    ['no service origin', { origin: '' }],
  ];
  for (const [what, options] of cases) {
    const page = setUp(options);
    page.monitor.start();
    page.advance(POOL_FIRST_CHECK_MS + POOL_CHECK_EVERY_MS * 2);
    // Asked for, a check goes out on a hidden page; the other reasons hold.
    if (what !== 'hidden') assert.equal(await page.monitor.checkNow(), false, what);
    assert.equal(page.calls.length, 0, what);
    page.monitor.stop();
  }
});

test('a page that becomes visible checks at once when its last good check is 5 minutes old or there was none', async () => {
  service.route(LIST, listing({ id: 'a', likes: 1 }));
  const page = setUp({ visible: false });
  page.monitor.start();
  page.advance(POOL_FIRST_CHECK_MS);
  assert.equal(page.calls.length, 0, 'hidden at the first check');
  page.show('visible');
  assert.equal(page.calls.length, 1, 'no check yet: at once');
  await page.nextFeedback();
  page.show('hidden');
  page.show('visible');
  assert.equal(page.calls.length, 1, 'the last check is recent');
  page.show('hidden');
  page.advance(POOL_CHECK_EVERY_MS);
  assert.equal(page.calls.length, 1, 'the cadence skips a hidden page');
  page.show('visible');
  assert.equal(page.calls.length, 2, 'five minutes since the last good check');
  page.monitor.stop();
  await page.calls[1].done;
});

test('seven new likes in one check give 900 keys, and the records are written before the handler hears', async () => {
  service.route(LIST, listing({ id: 'b', likes: 4, name: 'Other' }, { id: 'a', likes: 10, name: 'Listed' }));
  const page = setUp({ records: [record('a', 3, ''), record('b', 4)] });
  assert.equal(await page.monitor.checkNow(), true);
  const { feedback, stored } = await page.nextFeedback();
  assert.deepEqual(feedback, { totalNewLikes: 7, bonusKeys: 900, items: [{ id: 'a', name: 'Listed', delta: 7, likes: 10 }] });
  assert.deepEqual(
    stored.map((r) => [r.id, r.name, r.lastLikes]),
    [
      ['a', 'Listed', 10],
      ['b', 'b', 4],
    ],
  );
  assert.equal(await page.monitor.checkNow(), true);
  assert.deepEqual(page.heard, [], 'the same likes pay once');
});

test("the user's fish are found anywhere in the list: one at row 231 of 251 is credited", async () => {
  const fish = Array.from({ length: 251 }, (_, i) => ({ id: `other-${i}`, likes: 40, name: 'x'.repeat(200) }));
  fish[230] = { id: 'deep', likes: 3, name: 'Deep' };
  service.route(LIST, listing(...fish));
  const page = setUp({ records: [record('deep', 0)] });
  assert.equal(await page.monitor.checkNow(), true);
  assert.deepEqual(page.lastLikes(), [3]);
  assert.deepEqual(
    page.heard.map((h) => h.feedback),
    [{ totalNewLikes: 3, bonusKeys: 450, items: [{ id: 'deep', name: 'deep', delta: 3, likes: 3 }] }],
  );
});

test('likes that went down keep the counted number and pay nothing until they pass it', async () => {
  const page = setUp({ records: [record('a', 8)] });
  service.route(LIST, listing({ id: 'a', likes: 3 }));
  assert.equal(await page.monitor.checkNow(), true);
  assert.deepEqual(page.lastLikes(), [8]);
  assert.equal(page.storage.writes, 0, 'nothing changed, nothing written');
  service.route(LIST, listing({ id: 'a', likes: 9 }));
  await page.monitor.checkNow();
  assert.deepEqual((await page.nextFeedback()).feedback, { totalNewLikes: 1, bonusKeys: 150, items: [{ id: 'a', name: 'a', delta: 1, likes: 9 }] });
  assert.deepEqual(page.heard, []);
});

test('likes of 1e400 (infinite once parsed) or "5" are skipped at every check', async () => {
  service.route(LIST, () => ({ text: '{"fish":[{"id":"a","likes":1e400},{"id":"b","likes":"5"},{"id":"c","likes":-1e400}]}' }));
  const page = setUp({ records: [record('a', 2), record('b', 2), record('c', 2)] });
  for (let round = 0; round < 3; round++) assert.equal(await page.monitor.checkNow(), true, `round ${round}`);
  assert.deepEqual(page.heard, []);
  assert.deepEqual(page.lastLikes(), [2, 2, 2]);
  assert.equal(page.storage.writes, 0);
});

test('a failed answer ends the check silently and the next one counts the likes', async () => {
  const page = setUp({ records: [record('a', 0)] });
  const answers = [
    { status: 500, json: { fish: [{ id: 'a', likes: 1 }] } },
    { text: 'not json' },
    { json: { items: [] } },
    { json: { fish: 'a' } },
    { json: null },
  ];
  for (const answer of answers) {
    service.route(LIST, () => answer);
    assert.equal(await page.monitor.checkNow(), false, JSON.stringify(answer));
  }
  assert.deepEqual(page.heard, []);
  assert.deepEqual(page.lastLikes(), [0]);
  service.route(LIST, listing({ id: 'a', likes: 2 }));
  assert.equal(await page.monitor.checkNow(), true);
  assert.equal((await page.nextFeedback()).feedback.bonusKeys, 300);
});

test('a hung list request times out after 10 s, one check at a time, and the next check goes out', { timeout: 20000 }, async () => {
  service.route(LIST, () => ({ hold: true }));
  const page = setUp();
  page.monitor.start();
  page.advance(POOL_FIRST_CHECK_MS);
  assert.equal(page.calls.length, 1);
  assert.equal(await page.monitor.checkNow(), false, 'another check runs');
  assert.equal(page.calls.length, 1);
  page.advance(POOL_LIST_TIMEOUT_MS);
  await page.calls[0].done;
  service.route(LIST, listing({ id: 'a', likes: 1 }));
  page.advance(POOL_CHECK_EVERY_MS - POOL_LIST_TIMEOUT_MS);
  assert.equal(page.calls.length, 2);
  assert.equal((await page.nextFeedback()).feedback.bonusKeys, 150);
  page.monitor.stop();
  service.release('/api/pool/list', { json: { fish: [] } }, { all: true });
});

test('a fish sent while the list is on its way keeps its record; a stop drops the answer in flight', { timeout: 20000 }, async () => {
  service.route(LIST, () => ({ hold: true }));
  const page = setUp({ records: [record('a', 0)] });
  const seenFirst = service.requests.length;
  const checked = page.monitor.checkNow();
  await held(seenFirst);
  recordPoolSubmission({ id: 'b', localId: 'draw-b', name: 'Bee' }, { storage: page.storage, now: () => 7 });
  service.release('/api/pool/list', { json: { fish: [{ id: 'a', likes: 2 }] } });
  assert.equal(await checked, true);
  assert.deepEqual(
    readSubmittedPoolFish(page.storage).map((r) => [r.id, r.lastLikes]),
    [
      ['b', 0],
      ['a', 2],
    ],
  );
  await page.nextFeedback();

  const seen = service.requests.length;
  const stopped = page.monitor.checkNow();
  await held(seen);
  page.monitor.stop();
  assert.equal(await stopped, false);
  service.release('/api/pool/list', { json: { fish: [{ id: 'a', likes: 9 }] } }, { all: true });
  assert.deepEqual(page.lastLikes(), [0, 2]);
  assert.deepEqual(page.heard, []);
});
