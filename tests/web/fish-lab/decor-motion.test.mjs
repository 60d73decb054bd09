// Decor visits: which piece a squad visits and when, what ends a visit, the
// lone hoverer's circle and the group peck.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import * as THREE from 'three';
import { random } from '../../../web/art.js';
import { advanceSquad, CRUISE, decorMotion, ORBIT, ORBIT_DECOR, PECK_GROUP, peckStroke } from '../../../web/fish-lab/decor-motion.js';

const BOUNDS = () => ({ minX: -2.12, maxX: 2.12, minY: 0.98, maxY: 7.74, minZ: -2.12, maxZ: 2.12 });
const box = (a, b) => new THREE.Box3(new THREE.Vector3(...a), new THREE.Vector3(...b));
const piece = (id, kind, x, z, { gap = null, size = 0.6, height = 1.2 } = {}) => ({
  id,
  kind,
  box: box([x - size / 2, 0.4, z - size / 2], [x + size / 2, 0.4 + height, z + size / 2]),
  detail: null,
  gap,
  foliage: kind === 'vallisneria_tuft',
});

// The fields of a fish that the decor visits read.
function member(id, x, z, { rng = random(id), archetype = 'schooling_mini' } = {}) {
  const nodes = Array.from({ length: 9 }, (_, i) => new THREE.Vector3(x - 0.15 * i, 3, z));
  return {
    id,
    nodes,
    head: nodes[0],
    forward: new THREE.Vector3(1, 0, 0),
    length: 1.2,
    bounds: BOUNDS(),
    preferredDepth: z,
    rng,
    archetype,
    schooling: archetype === 'schooling_mini',
    hasCamera: true,
    escapeTimer: 0,
    forcedTurn: { timer: 0 },
    recovery: { timer: 0 },
    guard: { stallFrames: 0 },
    preset: { burstDuration: [0.3, 0.6] },
    decorTask: null,
  };
}

function squad(index) {
  return { key: `s${index}`, index, mode: CRUISE, elapsed: 0, duration: 3.5 + 0.9 * index, turnSign: 1, cruiseCenter: null, objectId: null, serial: 0 };
}

const group = (sq, members, fish, neighbours = []) => ({ squad: sq, members, index: members.indexOf(fish), count: members.length, solo: false, neighbours });

describe('squads', () => {
  test('without pieces to visit a squad keeps cruising and looks again every 3.5 to 6.5 s', () => {
    const sq = squad(0);
    const members = [member(1, 0, 0.5), member(2, -0.4, 0.5)];
    const others = [piece('moss', 'moss_ball', 0, 0), piece('pipe', 'glass_diffuser', 1, 1), piece('red', 'red_rotala', -1, 0)];
    const looks = [];
    let last = sq.elapsed;
    for (let t = 0; t < 80; t += 0.05) {
      advanceSquad(sq, members, 0.05, others, [sq]);
      assert.equal(sq.mode, CRUISE);
      if (sq.elapsed < last) looks.push(sq.duration);
      last = sq.elapsed;
    }
    assert.ok(looks.length >= 10, `${looks.length} looks`);
    for (const d of looks) assert.ok(d >= 3.5 && d <= 6.5, `next look after ${d}`);
  });

  test('squads prefer pieces no other squad visits; a third shares the nearest; a swim-through comes last', () => {
    const near = piece('near', 'seiryu_rock_s', 0.2, 0.3);
    const far = piece('far', 'river_pebbles', -1.2, -0.9);
    const arch = piece('arch', 'azalea_driftwood', 0, 0.4, { gap: new THREE.Vector3(0, 1, 0.4) });
    const decor = [arch, near, far];
    const squads = [squad(0), squad(1), squad(2)];
    const flocks = squads.map((_, i) => [member(10 * i + 1, 0.1, 0.4), member(10 * i + 2, -0.2, 0.4)]);
    for (let t = 0; t < 6; t += 0.05) squads.forEach((sq, i) => advanceSquad(sq, flocks[i], 0.05, decor, squads));
    assert.deepEqual(
      squads.map((s) => [s.mode, s.objectId]),
      [
        [ORBIT_DECOR, 'near'],
        [ORBIT_DECOR, 'far'],
        [ORBIT_DECOR, 'arch'],
      ],
    );
    const lone = squad(0);
    for (let t = 0; t < 4; t += 0.05) advanceSquad(lone, flocks[0], 0.05, [arch, near], [lone, ...squads]);
    assert.equal(lone.objectId, 'near', 'all taken: the nearest, pieces without a gap first');
  });

  test('the visit runs cruise → orbit → group peck → cruise, and the squad bursts off', () => {
    const rock = piece('rock', 'seiryu_rock_s', 0.3, 0);
    const sq = squad(0);
    const members = [member(1, 0.3, 1.2), member(2, 0, 1.2)];
    const seen = [];
    for (let t = 0; t < 30; t += 0.05) {
      advanceSquad(sq, members, 0.05, [rock], [sq]);
      if (seen.at(-1)?.[0] !== sq.mode) seen.push([sq.mode, sq.duration]);
    }
    assert.deepEqual(
      seen.slice(0, 4).map(([m]) => m),
      [CRUISE, ORBIT_DECOR, PECK_GROUP, CRUISE],
    );
    const [, orbit] = seen[1];
    const [, peck] = seen[2];
    const [, rest] = seen[3];
    assert.ok(orbit >= 4.6 && orbit <= 5.6 && peck >= 2.2 && peck <= 3.0 && rest >= 6.5 && rest <= 9.5);
    assert.equal(sq.serial >= 1, true);
  });

  test('removing the piece a squad visits sends it cruising at once, and its members drop their tasks', () => {
    const rock = piece('rock', 'seiryu_rock_s', 0.3, 0);
    const sq = squad(0);
    const members = [member(1, 0.3, 1.2), member(2, 0, 1.2)];
    while (sq.mode === CRUISE) advanceSquad(sq, members, 0.05, [rock], [sq]);
    assert.equal(sq.mode, ORBIT_DECOR);
    const g = group(sq, members, members[1]);
    const task = decorMotion(members[1], 0.05, 5, [rock], null, null, g);
    assert.equal(task?.kind, ORBIT_DECOR);
    assert.equal(members[1].decorTask, task);
    advanceSquad(sq, members, 0.05, [], [sq]);
    assert.deepEqual([sq.mode, sq.duration, sq.objectId], [CRUISE, 3.5, null]);
    assert.equal(decorMotion(members[1], 0.05, 5.05, [], null, null, g), null);
    assert.equal(members[1].decorTask, null);
  });

  test('a group peck counts once half the squad has arrived; taps bob, then the fish holds still', () => {
    const rock = piece('rock', 'seiryu_rock_s', 0, 0);
    const sq = squad(0);
    const members = [member(1, -1.5, -1.8), member(2, -1.2, -1.8), member(3, -1.8, -1.5), member(4, -1.8, -1.2)];
    while (sq.mode !== PECK_GROUP) advanceSquad(sq, members, 0.05, [rock], [sq]);
    const tasks = members.map((f) => decorMotion(f, 0.05, 10, [rock], null, null, group(sq, members, f)));
    assert.ok(tasks.every((t) => t.kind === PECK_GROUP && !t.active));
    // Distinct lanes, in front of the rock (never behind it), facing it.
    assert.equal(new Set(tasks.map((t) => t.target.x.toFixed(3))).size, 4);
    for (const t of tasks) {
      assert.ok(t.target.z > 0 && !rock.box.containsPoint(t.target));
      assert.ok(t.heading.dot(new THREE.Vector3(-t.target.x, 0, -t.target.z)) > 0);
    }
    const bubbles = [];
    const emit = (at, n) => bubbles.push(n);
    for (const [i, f] of members.entries()) {
      if (i === 1) assert.equal(sq.peckCount ?? 0, 0, 'one of four is not half');
      f.nodes[4].copy(tasks[i].target);
      decorMotion(f, 0.05, 10.05, [rock], null, emit, group(sq, members, f));
    }
    assert.equal(sq.peckCount, 1);
    const f = members[0];
    const task = f.decorTask;
    assert.ok(task.stationary && task.active);
    const bobs = [];
    for (let t = 0; t < 4; t += 0.02) {
      decorMotion(f, 0.02, 10 + t, [rock], null, emit, group(sq, members, f));
      bobs.push(task.bob);
    }
    const peaks = bobs.filter((b, i) => b > 0.92 && !(bobs[i - 1] > 0.92)).length;
    assert.equal(peaks, task.taps);
    assert.equal(bobs.at(-1), 0, 'after its taps the fish holds still');
    assert.ok(task.stationary, 'and stays at the spot until the squad moves on');
  });
});

describe('one fish', () => {
  test('a lone hoverer waits, then circles the nearest piece nobody else visits; escaping ends the visit', () => {
    const near = piece('near', 'seiryu_rock_s', 1, 0);
    const other = piece('other', 'stone_lantern', -1.2, 0.5);
    const tuft = piece('tuft', 'vallisneria_tuft', 1.1, 0.2);
    const f = member(1, 1.4, 0.8, { archetype: 'hover_grace' });
    const visitor = { fish: { decorTask: { objectId: 'near' } } };
    const visitor2 = { fish: { decorTask: { objectId: 'tuft' } } };
    const solo = { squad: null, members: [f], index: 0, count: 1, solo: true, neighbours: [visitor, visitor2] };
    let t = 0;
    let task = null;
    for (; t < 20 && !task; t += 0.05) task = decorMotion(f, 0.05, t, [near, other, tuft], null, null, solo);
    assert.ok(t >= 5 && t <= 11.1, `waited ${t.toFixed(2)} s`);
    assert.deepEqual([task.kind, task.objectId], [ORBIT, 'other']);
    f.escapeTimer = 0.4;
    assert.equal(decorMotion(f, 0.05, t, [near, other, tuft], null, null, solo), null);
    assert.equal(f.decorTask, null);
    assert.ok(f.decorState.wait >= 8 && f.decorState.wait <= 15, 'a sheet hoverer rests 8 to 15 s');
  });

  test('small schoolers outside a squad visit nothing', () => {
    const f = member(1, 0, 0);
    const solo = { squad: null, members: [f], index: 0, count: 1, solo: true, neighbours: [] };
    for (let t = 0; t < 30; t += 0.1) assert.equal(decorMotion(f, 0.1, t, [piece('r', 'seiryu_rock_s', 0, 0)], null, null, solo), null);
  });
});

test('peckStroke: still at the ends, one smooth rise and fall in between', () => {
  assert.equal(peckStroke(0), 0);
  assert.equal(peckStroke(0.09), 0);
  assert.ok(peckStroke(0.81) < 1e-12 && peckStroke(0.95) < 1e-12);
  assert.ok(Math.abs(peckStroke(0.45) - 1) < 1e-12);
  assert.ok(peckStroke(0.2) < peckStroke(0.3) && peckStroke(0.6) > peckStroke(0.7));
});
