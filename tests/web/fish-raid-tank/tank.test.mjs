import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';
import { mountMainTankRaid } from '../../../web/fish-raid-tank.js';
import { STORAGE_KEYS } from '../../../web/lib/storage-keys.js';
import { fakeDocument } from '../../support/fake-dom.mjs';
import { startFakeService } from '../../support/fake-service.mjs';
import { fakeTimers, settle } from '../../support/fake-timers.mjs';
import { memoryStorage } from '../../support/memory-storage.mjs';

const HEARTBEAT = '/api/raid/heartbeat';
const IDENTITY = Object.freeze({ userId: 'mr_tank_abcdef', code: 'ABCD2345', displayName: '鱼缸主人' });

let service;
before(async () => {
  service = await startFakeService();
});
after(() => service.close());
beforeEach(() => {
  service.requests.length = 0;
  service.route('POST /api/raid/catch', () => ({ json: { ok: true } }));
});

// The tank page as far as the raid sees it: a body with the aquarium in
// it, a host that notes its commands, and the status line's messages.
// `replies` are the heartbeat replies in turn; the last one repeats. The
// heartbeat sent at mount finds no service, so each test drives the
// heartbeats itself once mount() has settled.
async function mount(t, { replies = [{ ok: true }], lang = 'zh-CN', profile = null } = {}) {
  const doc = fakeDocument();
  const viewport = doc.createElement('div');
  viewport.id = 'viewport';
  viewport.box = { left: 0, top: 0, width: 300, height: 200 };
  doc.body.append(viewport);
  const commands = [];
  const commandWaiters = [];
  const invoke = async (name, args) => {
    commands.push([name, args]);
    for (const waiter of commandWaiters.slice()) {
      if (!waiter.match()) continue;
      commandWaiters.splice(commandWaiters.indexOf(waiter), 1);
      waiter.resolve();
    }
    return name === 'raid_cat_profile' ? profile : null;
  };
  const statuses = [];
  const timers = fakeTimers();
  let turn = 0;
  let fetches = 0;
  const flights = new Set();
  service.route(`POST ${HEARTBEAT}`, () => ({ json: replies[Math.min(turn++, replies.length - 1)] }));
  const waiting = [];
  const client = mountMainTankRaid({
    host: doc.body,
    invoke,
    getTankFish: () => [{ fishId: 'draw-1', name: 'Koi', inkTier: 0, payload: { body: 'small' } }],
    getLang: () => lang,
    onStatus: (text) => {
      statuses.push(text);
      for (const resolve of waiting.splice(0)) resolve();
    },
    apiBase: service.origin,
    fetchImpl: (...args) => {
      if (fetches++ === 0) return Promise.reject(new TypeError('offline'));
      const flight = fetchWhole(...args);
      flights.add(flight);
      flight.finally(() => flights.delete(flight)).catch(() => {});
      return flight;
    },
    storage: memoryStorage({ [STORAGE_KEYS.raidIdentity]: JSON.stringify(IDENTITY) }),
    win: doc.defaultView,
    ...timers,
  });
  t.after(() => client.stop({ notifyClosing: false }));
  const badge = () => doc.getElementById('main-tank-intruder-cat');
  const nextStatus = () => new Promise((resolve) => waiting.push(resolve));
  // Resolves once the host has been asked `name` `count` times.
  const asked = (name, count) =>
    new Promise((resolve) => {
      const match = () => commands.filter(([n]) => n === name).length >= count;
      if (match()) resolve();
      else commandWaiters.push({ match, resolve });
    });
  // Resolves once every request has been answered and its answer handled.
  const answered = async () => {
    while (flights.size > 0) await Promise.allSettled([...flights]);
    await settle();
  };
  await settle();
  assert.equal(fetches, 1, 'one heartbeat at mount');
  return { doc, viewport, client, commands, asked, answered, statuses, timers, badge, nextStatus };
}

// A real fetch whose reply is read whole before the caller gets it, so
// that the caller's handling of it takes no more than microtasks.
async function fetchWhole(...args) {
  const response = await fetch(...args);
  const text = await response.text();
  return new Response(text, { status: response.status, headers: response.headers });
}

const pointer = (el, type, clientX, clientY) => el.fire(type, { clientX, clientY, pointerType: 'mouse', preventDefault() {} });

const raid = (raidId, attackerName = 'Ann') => ({ ok: true, incomingRaid: { raidId, attackerName } });

test('the badge: shown for an incoming raid with its styles, kept for the same id, replaced for a new one, removed for none', async (t) => {
  const { client, badge, doc } = await mount(t, { replies: [raid('r1'), raid('r1', 'Ann again'), raid('r2', '<img src=x onerror=alert(1)>'), { ok: true }] });
  await client.heartbeat();
  const first = badge();
  assert.equal(first.textContent, '🐱 Ann 的猫');
  assert.equal(first.parentNode, doc.body);
  assert.deepEqual(
    [first.style.position, first.style.top, first.style.right, first.style.zIndex, first.style.border, first.style.pointerEvents, first.style.touchAction],
    ['fixed', '18px', '20px', '9999', '2px solid #ffd859', 'auto', 'none'],
  );
  assert.equal(first.dataset.raidId, 'r1');
  assert.equal(first.title, 'Ann 的猫正在偷窥鱼缸！按住拖走它');
  await client.heartbeat();
  assert.equal(badge(), first, 'the same raid keeps its badge');
  assert.equal(first.textContent, '🐱 Ann 的猫');
  assert.equal(first.listeners.get('pointerdown').length, 1, 'one drag handler');
  await client.heartbeat();
  const second = badge();
  assert.notEqual(second, first);
  assert.equal(first.parentNode, null);
  assert.equal(first.listeners.get('pointerdown').length, 0, 'the old handler is gone');
  assert.equal(second.textContent, '🐱 <img src=x onerror=alert(1)> 的猫');
  assert.deepEqual(second.children, [], 'the name is text');
  assert.equal(doc.body.findAll((node) => node.id === 'main-tank-intruder-cat').length, 1);
  await client.heartbeat();
  assert.equal(badge(), null);
});

test('a badge without a name speaks of a friend, in the page language', async (t) => {
  const { client, badge } = await mount(t, { replies: [{ ok: true, incomingRaid: { raidId: 'r1' } }], lang: 'en' });
  await client.heartbeat();
  assert.equal(badge().textContent, "🐱 Friend's cat");
  assert.equal(badge().title, "Friend's cat is eyeing your fish! Drag it off!");
});

test('dragging the cat off the aquarium catches it: the badge goes, the catch is sent, only success is told', async (t) => {
  const cases = [
    // what, catch reply, status, the raid shows again
    ['a taken catch', { ok: true }, ['成功抓包！你把 Ann 的偷鱼猫拎走了！'], false],
    ['a refused catch', { ok: false, error: 'raid_over' }, [], true],
  ];
  for (const [what, reply, statuses, showsAgain] of cases) {
    service.requests.length = 0;
    service.route('POST /api/raid/catch', () => ({ json: reply }));
    const tank = await mount(t, { replies: [raid('r7')] });
    await tank.client.heartbeat();
    const cat = tank.badge();
    pointer(cat, 'pointerdown', 280, 20);
    pointer(cat, 'pointermove', 290, 30);
    pointer(cat, 'pointerup', 290, 30);
    assert.equal(tank.badge(), cat, `${what}: a short drag inside lets it snap back`);
    assert.equal(cat.style.transform, '');
    pointer(cat, 'pointerdown', 280, 20);
    pointer(cat, 'pointerup', 326, 20);
    assert.equal(tank.badge(), null, `${what}: removed at once`);
    await tank.answered();
    assert.deepEqual(
      service.to('/api/raid/catch').map((r) => r.body),
      [{ defenderId: IDENTITY.userId, raidId: 'r7' }],
      what,
    );
    assert.deepEqual(tank.statuses, statuses, what);
    await tank.client.heartbeat();
    assert.equal(tank.badge() !== null, showsAgain, `${what}: the next sync with the raid`);
    tank.client.stop({ notifyClosing: false });
  }
});

test('a sync that left before the catch arrived does not bring the caught cat back', async (t) => {
  service.route('POST /api/raid/catch', () => ({ hold: true }));
  const tank = await mount(t, { replies: [raid('r1'), raid('r1'), { ok: true }, raid('r1')] });
  await tank.client.heartbeat();
  const cat = tank.badge();
  pointer(cat, 'pointerdown', 280, 20);
  pointer(cat, 'pointerup', 280, 100);
  await service.waitFor((r) => r.path === '/api/raid/catch');
  await tank.client.heartbeat();
  assert.equal(tank.badge(), null, 'no badge while the catch is on its way');
  service.release('/api/raid/catch', { json: { ok: true } });
  await tank.nextStatus();
  await tank.client.heartbeat();
  await tank.client.heartbeat();
  assert.equal(tank.badge()?.dataset.raidId, 'r1', 'a raid the service names again after it was gone shows');
});

test('notices reach the status line; the attacker outcomes bring the cat back with their text', async (t) => {
  const outgoing = { raidId: 'o1', defenderName: 'Bo', startedAt: 1000, endsAt: 901000, remainingMs: 900000 };
  const notices = [
    { type: 'fish_stolen', attackerName: 'Ann', fishName: 'Koi' },
    { type: 'raid_succeeded', defenderName: 'Bo', fishName: 'Nemo' },
    { type: 'mystery' },
  ];
  const tank = await mount(t, {
    replies: [
      { ok: true, outgoingRaid: outgoing },
      { ok: true, notices },
    ],
  });
  await tank.client.heartbeat();
  await tank.client.heartbeat();
  await tank.asked('raid_clear_cat_away', 2);
  const succeeded = '偷鱼成功！小猫从 Bo 家顺回了「Nemo」（首日高亮展示）';
  assert.deepEqual(tank.statuses, ['你的「Koi」被 Ann 的猫偷走了！快去现实里找他赎鱼吧', succeeded]);
  const mirror = tank.commands.filter(([name]) => name !== 'raid_cat_profile');
  assert.deepEqual(mirror, [
    ['raid_set_cat_away', { raidId: 'o1', targetName: 'Bo', startedAt: 1000, endsAt: 901000 }],
    ['raid_clear_cat_away', {}],
    ['raid_clear_cat_away', { report: succeeded }],
  ]);
});

test('the tank tells the service of its cat and its fish; the first page-hide removes the badge and sends one closing heartbeat', async (t) => {
  const tank = await mount(t, { replies: [raid('r1')], profile: { v: 1, name: 'Mochi', skinId: 'calico', accessories: [] } });
  await tank.client.heartbeat();
  const [first] = service.to(HEARTBEAT);
  assert.deepEqual(first.body, {
    ...IDENTITY,
    catOnline: true,
    catProfile: { name: 'Mochi', skinId: 'calico', accessories: [] },
    tankFish: [{ fishId: 'draw-1', name: 'Koi', inkTier: 0, payload: { body: 'small' } }],
    closing: false,
  });
  assert.ok(tank.badge());
  tank.doc.defaultView.fire('pagehide');
  tank.doc.defaultView.fire('pagehide');
  assert.equal(tank.badge(), null);
  const closing = await service.waitFor((r) => r.path === HEARTBEAT && r.body.closing === true);
  assert.deepEqual([closing.body.catOnline, closing.body.catProfile, closing.body.tankFish], [false, null, null]);
  tank.timers.advance(60000);
  await tank.client.heartbeat({ closing: true });
  assert.equal(service.to(HEARTBEAT).filter((r) => r.body.closing).length, 2, 'one from the page-hide, one asked for here');
  assert.equal(tank.badge(), null);
});
