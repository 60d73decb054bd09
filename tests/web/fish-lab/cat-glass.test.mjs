// The cat glass with the real school at the cat corner over the starting
// scape, driven by a clock of the test's own: the gate, the cat's events,
// bouts and their rests, the swat's flee and the report the host receives.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createCatGlass } from '../../../web/fish-lab/cat-glass.js';
import { catCornerView } from '../../support/cat-corner.mjs';
import { defaultScapeObstacles } from '../../support/default-scape.mjs';
import { drawnSchool } from '../../support/drawn-school.mjs';

const OBSTACLES = await defaultScapeObstacles();
const SIDE_RECT = [0.86, 0.59, 0.36, 0.4];
const FRONT_RECT = [0.82, 0.81, 0.36, 0.19];
const START = 1_700_000_000_000;
const FPS = 30;

// A tank with its cat glass, a clock and a cat that writes its window every
// half second while `cat.present`.
function rig({ side = 'right', fish = 20, random = () => 0.5 } = {}) {
  const school = drawnSchool(fish, { obstacles: OBSTACLES, rosterPrefix: 'cat' });
  const scene = catCornerView(school.bounds);
  const clock = { t: START };
  const cg = createCatGlass({ school, ...scene, qa: true, now: () => clock.t, random });
  const reports = [];
  cg.onChange((r) => reports.push({ at: clock.t, ...r }));
  const cat = { present: true, side, rect: side === 'front-right' ? [...FRONT_RECT] : [...SIDE_RECT], event: null, lastSent: -Infinity };
  const peer = () => ({ ts: clock.t, catSide: cat.side, catRect: [...cat.rect], devSandbox: false, catEvent: cat.event });
  const send = () => {
    cat.lastSent = clock.t;
    cg.receive(cat.present ? peer() : null);
  };
  // Runs until `until(report)` holds or `seconds` pass; answers the time it
  // held (or null).
  function run(seconds, until = null) {
    const frames = Math.round(seconds * FPS);
    for (let i = 0; i < frames; i++) {
      clock.t += 1000 / FPS;
      if (cat.present && clock.t - cat.lastSent >= 500) send();
      school.update(1 / FPS);
      cg.step(1 / FPS);
      if (until && until(cg.report())) return clock.t;
    }
    return null;
  }
  return { school, cg, clock, cat, reports, send, run };
}

const inBout = (cg) => cg.qa.catGlass().bout;
const glassFish = (school) => school.fish.filter((f) => f.glassTarget);

test('the gate follows a fresh, whole peer of a known side on an attached tank', () => {
  const cases = [
    { what: 'a peer 3000 ms old', age: 3000, side: 'right' },
    { what: 'a peer 3001 ms old', age: 3001, side: null },
    { what: 'a side from the future', age: -1, side: null },
    { what: 'an unknown side', peer: { catSide: 'top' }, side: null },
    { what: 'a detached tank', attached: false, side: null },
    { what: 'a rectangle with NaN', peer: { catRect: [0.86, NaN, 0.36, 0.4] }, side: null },
    { what: 'a rectangle of no width', peer: { catRect: [0.86, 0.59, 0, 0.4] }, side: null },
    { what: 'a rectangle of three numbers', peer: { catRect: [0.86, 0.59, 0.36] }, side: null },
    { what: 'a rectangle of text', peer: { catRect: ['0.86', '0.59', '0.36', '0.4'] }, side: null },
  ];
  for (const c of cases) {
    const { cg, clock, school } = rig();
    cg.setAttached(c.attached ?? true);
    cg.receive({ ts: clock.t - (c.age ?? 0), catSide: 'right', catRect: SIDE_RECT, devSandbox: false, catEvent: null, ...c.peer });
    cg.step(1 / FPS);
    assert.equal(cg.report().catSide, c.side, c.what);
    assert.equal(inBout(cg) !== null, c.side !== null, c.what);
    assert.equal(glassFish(school).length > 0, c.side !== null, c.what);
    for (const v of Object.values(cg.report())) assert.ok(v === null || typeof v === 'string' || Number.isFinite(v) || Array.isArray(v), c.what);
  }
});

test('a stale peer, a null peer and detaching end the bout and free its fish', () => {
  for (const end of ['stale', 'null', 'detach']) {
    const { cg, cat, school, run, clock } = rig();
    cg.setAttached(true);
    run(1);
    assert.ok(inBout(cg), end);
    assert.ok(glassFish(school).length > 0, end);
    if (end === 'stale') {
      cat.present = false;
      clock.t += 3001;
      cg.step(1 / FPS);
    } else if (end === 'null') assert.doesNotThrow(() => cg.receive(null));
    else cg.setAttached(false);
    const r = cg.report();
    assert.deepEqual([r.catSide, r.state, r.peckCount, r.glass, r.glance], [null, 'idle', 0, null, null], end);
    assert.equal(inBout(cg), null, end);
    assert.deepEqual(glassFish(school), [], end);
  }
});

test('cat events count once, fresh, and only in a bout; a swat lands 800 ms after it was written', () => {
  const { cg, cat, clock, send, run, school } = rig();
  cg.setAttached(true);
  // Before any bout: used up, never replayed once the bout runs.
  cat.event = { v: 1, ts: clock.t, seq: 1, event: 'swat', at: [10, 10] };
  send();
  assert.equal(inBout(cg), null);
  assert.ok(run(6, (r) => r.state === 'pecking'));
  send();
  run(1);
  assert.notEqual(cg.report().state, 'fled');

  // 2001 ms old, or with a contact time that is not an integer: ignored.
  cat.event = { v: 1, ts: clock.t - 2001, seq: 2, event: 'swat', at: [10, 10] };
  send();
  cat.event = { v: 1, ts: clock.t, seq: 3, event: 'swat', at: [10, 10], contactAt: 'soon' };
  send();
  run(1);
  assert.notEqual(cg.report().state, 'fled');
  assert.equal(cg.qa.catGlass().pending, 0);

  // A swat without contactAt acts 800 ms after its time stamp.
  const written = clock.t;
  cat.event = { v: 1, ts: written, seq: 4, event: 'swat', at: [10, 10] };
  send();
  assert.notEqual(cg.report().state, 'fled');
  const fledAt = run(2, (r) => r.state === 'fled');
  assert.ok(fledAt !== null);
  assert.ok(fledAt >= written + 800 && fledAt < written + 800 + 1000 / FPS + 1, `fled at +${fledAt - written} ms`);
  assert.ok(school.fish.some((f) => f.glassFlee && f.escapeTimer > 0));

  // The same seq again counts once: nothing is pending, nothing changes.
  send();
  assert.equal(cg.qa.catGlass().pending, 0);
  assert.equal(cg.qa.catGlass().lastEscape.seq, 1);
});

test('a tap makes the pecking fish flinch at once, once a stroke', () => {
  const { cg, cat, clock, send, run, school } = rig();
  cg.setAttached(true);
  assert.ok(run(8, (r) => r.state === 'pecking' && r.peckCount >= 1));
  cat.event = { v: 1, ts: clock.t, seq: 10, event: 'tap', at: [5, 5], contactAt: null };
  send();
  const flinching = () => school.fish.filter((f) => f.glassTarget && f.glassTarget.flinch > 0);
  run(2 / FPS);
  const first = flinching();
  assert.ok(first.length >= 1 && first.length <= 2, `${first.length} fish flinch`);
  // The flinch pulls the goal back from the glass and gives it back.
  const svc = first[0].glassTarget;
  const bout = cg.qa.catGlass().bout;
  const goal = bout.goals[bout.ids.indexOf(first[0].id)];
  run(0.3);
  assert.ok(svc.target.distanceTo({ x: goal[0], y: goal[1], z: goal[2] }) > 0.02);
  cat.event = { ...cat.event, seq: 11, ts: clock.t };
  send();
  run(1.2);
  assert.deepEqual(flinching(), []);
  assert.ok(svc.target.distanceTo({ x: goal[0], y: goal[1], z: goal[2] }) < 1e-9);
  assert.notEqual(cg.report().state, 'fled');
});

test('six pecks, 2.2 s of grace and 8 s of rest; after three such bouts a long rest, then short ones again', () => {
  for (const [random, long] of [
    [() => 0, 18_000],
    [() => 0.999, 18_000 + 0.999 * 14_000],
  ]) {
    const { cg, run, reports } = rig({ random });
    cg.setAttached(true);
    const rests = [];
    for (let bout = 0; bout < 4; bout++) {
      assert.ok(
        run(30, (r) => r.peckCount === 6),
        `bout ${bout} made six pecks`,
      );
      const sixth = reports.findLast((r) => r.peckCount === 6).at;
      const idle = run(4, (r) => r.state === 'idle');
      assert.ok(idle !== null);
      const next = run(40, (r) => r.state === 'approach');
      assert.ok(next !== null, `bout ${bout + 1} started`);
      rests.push([idle - sixth, next - idle]);
    }
    for (const [i, [grace, rest]] of rests.entries()) {
      assert.ok(grace >= 2200 && grace < 2200 + 2000, `grace ${grace} ms`);
      const want = i === 2 ? long : 8000;
      // The next bout starts within the second of retries after the rest.
      assert.ok(rest >= want && rest < want + 1100, `rest ${i}: ${rest} ms, wanted ${want}`);
    }
  }
});

test('a swat sends the fish near the paw away, rests long, and their flee ends with their escape', () => {
  const { cg, run, school, reports } = rig({ random: () => 0 });
  cg.setAttached(true);
  assert.ok(run(8, (r) => r.state === 'pecking'));
  // A swat of the QA hooks on a host's cat lands as the host's would.
  cg.qa.simulateSwat();
  assert.notEqual(cg.report().state, 'fled');
  assert.ok(run(1, (x) => x.state === 'fled'));
  const { lastEscape } = cg.qa.catGlass();
  assert.ok(lastEscape.ids.length >= 1);
  const fled = school.fish.filter((f) => lastEscape.ids.includes(f.id));
  for (const f of fled) {
    assert.ok(f.escapeTimer > 0 && f.glassFlee && f.pointerEscape);
    assert.ok(Math.abs(f.escapeDir.length() - 1) < 1e-9);
  }
  assert.deepEqual(glassFish(school), []);
  run(1.5);
  for (const f of fled) assert.equal(f.glassFlee, false, `fish ${f.id} still counts as at the glass`);
  // The long rest (18 s with this random), then idle and a new bout.
  assert.ok(run(20, (x) => x.state === 'approach'));
  const after = reports.filter((x) => x.at > lastEscape.time).map((x) => [x.state, x.at - lastEscape.time]);
  assert.equal(after[0][0], 'idle');
  assert.ok(after[0][1] >= 18_000 && after[0][1] < 18_000 + 1100, `rested ${after[0][1]} ms`);
  assert.equal(after[1][0], 'approach');
});

test('a right-side cat that moves its window more than 12 % restarts the bout', () => {
  for (const [move, restarts] of [
    [0.13, true],
    [0.11, false],
  ]) {
    for (const key of [0, 1, 2, 3]) {
      const { cg, cat, run, send, reports } = rig();
      cg.setAttached(true);
      assert.ok(run(8, (r) => r.state === 'pecking'));
      const before = reports.length;
      cat.rect[key] += move * (key % 2 === 0 ? SIDE_RECT[2] : SIDE_RECT[3]);
      send();
      const reset = reports.slice(before).some((r) => r.state === 'idle');
      assert.equal(reset, restarts, `moved ${move} on ${key}`);
      assert.equal(cg.report().catSide, 'right');
    }
  }
});

test('a bout fish taken out of the school ends the bout', () => {
  const { cg, run, school } = rig();
  cg.setAttached(true);
  run(1);
  const [id] = inBout(cg).ids;
  const gone = school.fish.find((f) => f.id === id);
  school.removeFish(gone);
  cg.step(1 / FPS);
  assert.equal(cg.report().state, 'idle');
  assert.equal(inBout(cg), null);
  assert.deepEqual(glassFish(school), []);
});

test('every side starts a bout at the cat corner and reports only finite numbers or null', () => {
  const finite = (r) =>
    Number.isInteger(r.peckCount) &&
    Number.isInteger(r.peckSeq) &&
    [r.glass, r.glance].every((p) => p === null || (p.length === 2 && p.every(Number.isFinite))) &&
    (r.nearestB === null || (Number.isFinite(r.nearestB) && r.nearestB >= 0));
  for (const side of ['right', 'front-right', 'bottom']) {
    const { cg, run, reports } = rig({ side });
    cg.setAttached(true);
    assert.ok(
      run(12, (r) => r.peckCount >= 2),
      side,
    );
    assert.ok(reports.every(finite), side);
    assert.ok(
      reports.some((r) => r.glass && r.nearestB !== null),
      side,
    );
  }
  // A projection that breaks (a canvas of no size) gives nulls, never NaN.
  let broken = false;
  const school = drawnSchool(6, { obstacles: OBSTACLES });
  const view = catCornerView(school.bounds);
  const project = (p) => (broken ? [NaN, 0.5] : view.project(p));
  const cg = createCatGlass({ school, ...view, project, now: () => START, random: () => 0.5 });
  cg.setAttached(true);
  cg.receive({ ts: START, catSide: 'right', catRect: SIDE_RECT, devSandbox: false, catEvent: null });
  cg.step(1 / FPS);
  assert.ok(cg.report().glass);
  broken = true;
  const r = cg.report();
  assert.equal(r.glass, null);
  assert.equal(r.nearestB, null);
  assert.ok(finite(r));
});

test('the QA hooks play a cat without a host and refuse what they cannot play', () => {
  const { cg, school } = rig();
  assert.equal(createCatGlass({ school, ...catCornerView(school.bounds) }).qa, null);
  const refusals = [
    [{ side: 'top' }, 'Unknown cat side'],
    [{ cooldownMs: -1 }, 'Invalid cooldown'],
    [{ cooldownMs: Infinity }, 'Invalid cooldown'],
    [{ catRect: [0, 0, 1] }, 'Invalid cat rectangle'],
    [{ catRect: [0, 0, -1, 1] }, 'Invalid cat rectangle'],
  ];
  for (const [args, message] of refusals) assert.throws(() => cg.qa.simulateCat(args), { name: 'TypeError', message });
  assert.equal(cg.report().catSide, null);
  cg.qa.simulateCat({ side: 'front-right', cooldownMs: 0 });
  cg.step(1 / FPS);
  assert.equal(cg.report().catSide, 'front-right');
  assert.ok(inBout(cg));
  cg.qa.simulateCatDetach();
  assert.equal(cg.report().catSide, null);
  assert.deepEqual(glassFish(school), []);
});

test('a bout takes two to four small common fish, or one rare fish when there are none', () => {
  // On the right wall a bout that finds no point in the paw's reach takes
  // the paw-nearest points for up to four common fish.
  const cases = [
    { side: 'front-right', what: 'the least the random gives', random: () => 0, size: [2, 2] },
    { side: 'front-right', what: 'the most the random gives', random: () => 0.999, size: [4, 4] },
    { side: 'front-right', what: 'only rare fish', random: () => 0.999, size: [1, 1], rare: true },
    { side: 'right', what: 'the least the random gives', random: () => 0, size: [2, 4] },
    { side: 'right', what: 'the most the random gives', random: () => 0.999, size: [4, 4] },
    { side: 'right', what: 'only rare fish', random: () => 0.999, size: [1, 1], rare: true },
  ];
  for (const c of cases) {
    const what = `${c.side}: ${c.what}`;
    const { cg, school, send } = rig({ side: c.side, random: c.random });
    if (c.rare) for (const f of school.fish) Object.assign(f, { rarity: 'rare', small: false });
    cg.setAttached(true);
    send();
    cg.step(1 / FPS);
    const { bout } = cg.qa.catGlass();
    assert.ok(bout && bout.ids.length >= c.size[0] && bout.ids.length <= c.size[1], `${what}: ${bout?.ids.length} fish`);
    const chosen = school.fish.filter((f) => bout.ids.includes(f.id));
    assert.ok(
      chosen.every((f) => (c.rare ? f.rarity === 'rare' : f.small && f.rarity === 'common')),
      what,
    );
    // Points on the cat's glass, apart from each other.
    const { halfWidth, halfDepth } = catCornerView(school.bounds).geometry();
    for (const [i, p] of bout.points.entries()) {
      assert.ok(c.side === 'right' ? Math.abs(p[0] - halfWidth) < 1e-9 : Math.abs(p[2] - halfDepth) < 1e-9, what);
      for (const q of bout.points.slice(i + 1)) assert.ok(Math.hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]) > 0.11, what);
    }
  }
});
