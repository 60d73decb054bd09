// The school: squads, bubbles, escapes, the stuck guard, the feeding pace
// and the guards against broken time steps.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import * as THREE from 'three';
import { navigationTarget, poseIsSafe, ribbonPose, startEscape } from '../../../web/fish-lab/ecology.js';
import { contactNormal, nudgeTowardsCentre, stuckGuard } from '../../../web/fish-lab/fish-step.js';
import { spawnSlot, wantedFish } from '../../../web/aquarium/fish-plan.js';
import { createTankSchool } from '../../../web/aquarium/school.js';
import {
  BUBBLE_LIMIT,
  advanceBeat,
  FEED_SPEED,
  HAPPY_SPEED,
  HybridFishSystem,
  SpineFishSystem,
  installFeedingPace,
  squadCount,
  squadSlices,
} from '../../../web/fish-lab/spine-fish-system.js';

const BOUNDS = () => ({ minX: -2.12, maxX: 2.12, minY: 0.98, maxY: 7.74, minZ: -2.12, maxZ: 2.12 });
const texture = () => new THREE.Texture();

function school(n, { schooling = true, camera = null } = {}) {
  const s = new SpineFishSystem({ bounds: BOUNDS(), camera });
  for (let i = 0; i < n; i++) {
    s.addFish(schooling ? 'tetra' : 'betta', {
      texture: texture(),
      schooling,
      scale: schooling ? 0.38 : 0.78,
      rarity: schooling ? 'common' : 'rare',
      speciesId: schooling ? 'drawn-small' : 'drawn-medium',
      rosterId: `r${i}`,
      position: new THREE.Vector3(((i % 5) - 2) * 0.6, 2 + 0.5 * Math.floor(i / 5), ((i % 3) - 1) * 0.5),
      yaw: i % 2 ? Math.PI : 0,
      preferredDepth: 0.3,
    });
  }
  return s;
}

function sheetCamera() {
  const c = new THREE.PerspectiveCamera(25, 0.66, 0.08, 95);
  c.position.set(0, 4.4, 24);
  c.lookAt(0, 4.4, 0);
  c.updateMatrixWorld();
  return c;
}

// A plain fish record for the step's pure parts.
function record(over = {}) {
  const nodes = Array.from({ length: 9 }, (_, i) => new THREE.Vector3(1.5 - 0.1 * i, 2, 1));
  let k = 0;
  const seq = [0.9, 0.1, 0.5, 0.3, 0.7];
  return {
    id: 1,
    nodes,
    ups: nodes.map(() => new THREE.Vector3(0, 1, 0)),
    head: nodes[0],
    forward: new THREE.Vector3(1, 0, 0),
    yaw: 0,
    pitch: 0,
    length: 0.8,
    bodyHeight: 0.35,
    bounds: BOUNDS(),
    rng: () => seq[k++ % seq.length],
    state: 'COAST',
    stateTimer: 0.3,
    escapeTimer: 0,
    escapeDuration: 0.56,
    escapeDir: new THREE.Vector3(),
    escapeSide: 1,
    cruiseSign: 1,
    sideCruise: true,
    forcedTurn: { timer: 0.4, dir: new THREE.Vector3() },
    counters: { startles: 0 },
    glassTarget: null,
    probeTarget: null,
    pointerTarget: { target: new THREE.Vector3(), curiosity: true, active: true },
    decorTask: { kind: 'ORBIT', active: false },
    recovery: { dir: new THREE.Vector3(), timer: 0.3 },
    nextDecorTaskAt: 0,
    guard: null,
    ...over,
  };
}

describe('squads', () => {
  test('about six fish per squad, at most four, none below two', () => {
    const rows = [
      [0, 0],
      [1, 0],
      [2, 1],
      [3, 1],
      [8, 1],
      [9, 2],
      [13, 2],
      [14, 2],
      [15, 3],
      [24, 4],
      [60, 4],
    ];
    for (const [n, count] of rows) assert.equal(squadCount(n), count, `${n} fish`);
  });

  test('slices cover every member once, in order', () => {
    const members = Array.from({ length: 13 }, (_, i) => ({ id: i + 1 }));
    const slices = squadSlices(members);
    assert.deepEqual(
      slices.map((s) => s.length),
      [6, 7],
    );
    assert.deepEqual(
      slices.flat().map((f) => f.id),
      members.map((f) => f.id),
    );
  });

  test('the school forms squads from its schooling fish', () => {
    const rows = [
      [1, []],
      [2, ['mixed:1,2']],
      [13, ['mixed:1,2,3,4,5,6', 'mixed:7,8,9,10,11,12,13']],
    ];
    for (const [n, keys] of rows) {
      const s = school(n);
      s.update(1 / 60);
      assert.deepEqual([...s.squads.keys()], keys, `${n} fish`);
      for (const sq of s.squads.values()) assert.equal(sq.mode, 'CRUISE');
      if (n === 1) assert.equal(s.fish[0].squadKey, null);
      s.dispose();
    }
  });

  test('a squad keeps its state while its members stay, and starts afresh when they change', () => {
    const s = school(2);
    s.update(1 / 60);
    const first = s.squads.get('mixed:1,2');
    assert.equal(first.duration, 3.5);
    s.update(1 / 60);
    assert.equal(s.squads.get('mixed:1,2'), first);
    assert.ok(first.elapsed > 1.5 / 60);
    s.addFish('tetra', { texture: texture(), schooling: true, scale: 0.38, rarity: 'common', speciesId: 'drawn-small', position: new THREE.Vector3(0, 3, 0) });
    s.update(1 / 60);
    assert.deepEqual([...s.squads.keys()], ['mixed:1,2,3']);
    s.dispose();
  });

  test('the beat starts after 0.68 + 0.16 i s, alternates bursts and rests, and every ninth burst reverses the turn', () => {
    const squad = { mode: 'CRUISE', turnSign: 1, beat: { active: false, left: 0.68 + 0.16 * 1, duration: 0, cycles: 0 } };
    const rng = () => 0.5;
    advanceBeat(squad, 0.83, rng);
    assert.equal(squad.beat.active, false);
    advanceBeat(squad, 0.02, rng);
    assert.equal(squad.beat.active, true);
    assert.ok(Math.abs(squad.beat.left - 0.45) < 1e-12); // 0.30 .. 0.60
    advanceBeat(squad, 0.45, rng);
    assert.equal(squad.beat.active, false);
    assert.ok(Math.abs(squad.beat.left - 0.92) < 1e-12); // 0.66 .. 1.18
    const signs = [];
    while (squad.beat.cycles < 18) {
      advanceBeat(squad, 0.5, rng);
      if (squad.beat.active) signs.push(squad.turnSign);
    }
    assert.deepEqual(
      signs.map((x, i) => ((i + 2) % 9 === 0 ? x : null)).filter((x) => x !== null),
      [-1, 1],
    );
    assert.equal(signs.at(-1), 1);
  });

  test("each fish's neighbour records are the others' and mark its squad mates and no one else, as the school changes", () => {
    const s = school(14);
    for (let i = 0; i < 3; i++) s.addFish('betta', { texture: texture(), scale: 0.78, speciesId: 'drawn-medium', position: new THREE.Vector3(i - 1, 5, 0) });
    let checked = 0;
    for (let frame = 0; frame < 12; frame++) {
      if (frame === 4) s.removeFish(s.fish[2]);
      if (frame === 6) s.addFish('tetra', { texture: texture(), schooling: true, scale: 0.38, speciesId: 'drawn-small', position: new THREE.Vector3(0, 3, 0) });
      if (frame === 8) s.fish[5].glassTarget = new THREE.Vector3(2, 4, 2);
      s.update(1 / 60);
      for (const f of s.fish) {
        const group = s.groups.get(f);
        assert.deepEqual(
          group.neighbours.map((n) => n.fish),
          s.fish.filter((o) => o !== f),
          `frame ${frame}, fish ${f.id}`,
        );
        for (const n of group.neighbours) {
          const mate = !!group.squad && group.members.includes(n.fish);
          assert.equal(n.mates === group.members, mate, `frame ${frame}, fish ${f.id} and ${n.fish.id}`);
          if (mate) checked++;
        }
      }
    }
    assert.ok(checked > 0);
    s.dispose();
  });

  test('non-schooling fish swim solo', () => {
    const s = school(3, { schooling: false });
    s.update(1 / 60);
    assert.equal(s.squads.size, 0);
    s.dispose();
  });
});

describe('bubbles', () => {
  test('emission carries the fraction of 2.25 per requested bubble', () => {
    const s = new SpineFishSystem({ bounds: BOUNDS() });
    const p = new THREE.Vector3(0, 3, 0);
    assert.equal(s.emitBubbles(p), 4); // 4.5
    assert.equal(s.emitBubbles(p), 5); // 0.5 + 4.5
    assert.equal(s.emitBubbles(p, 1), 2); // 2.25
    assert.equal(s.emitBubbles(p, 3), 7); // 0.25 + 6.75
    assert.equal(s.activeBubbles(), 18);
    for (const bad of [
      [null, 2],
      [new THREE.Vector3(NaN, 0, 0), 2],
      [p, 0],
      [p, NaN],
      [p, -3],
    ])
      assert.equal(s.emitBubbles(...bad), 0);
    s.dispose();
  });

  test('an escape sends 4 bubbles from node 6 and 5 from node 8', () => {
    const s = school(1);
    const f = s.fish[0];
    const before = s.activeBubbles();
    assert.equal(startEscape(f, null, s.emitBubbles), true);
    // 4 × 2.25 = 9, then 5 × 2.25 = 11.25.
    assert.equal(s.activeBubbles() - before, 20);
    const spawned = s.bubbles.records.filter((b) => b.active);
    const near6 = spawned.filter((b) => b.position.distanceTo(f.nodes[6]) <= 0.14 * f.length);
    assert.ok(near6.length >= 9);
    s.dispose();
  });

  test('the pool never holds more than 320 bubbles; the ring reuses the oldest slots', () => {
    const s = new SpineFishSystem({ bounds: BOUNDS() });
    s.emitBubbles(new THREE.Vector3(0, 2, 0), 1000);
    assert.equal(s.activeBubbles(), BUBBLE_LIMIT);
    assert.equal(s.bubbles.mesh.count, BUBBLE_LIMIT);
    const last = s.bubbles.records[(s.bubbles.cursor + BUBBLE_LIMIT - 1) % BUBBLE_LIMIT];
    s.emitBubbles(new THREE.Vector3(1, 5, 1), 1);
    assert.equal(s.activeBubbles(), BUBBLE_LIMIT);
    assert.ok(last.position.y < 3, 'the newest earlier bubble survives');
    s.dispose();
  });

  test('bubbles rise, end at their life or above the ceiling, and park out of sight', () => {
    const s = new SpineFishSystem({ bounds: BOUNDS() });
    s.emitBubbles(new THREE.Vector3(0, 7.7, 0), 4);
    const y0 = s.bubbles.records.filter((b) => b.active).map((b) => b.position.y);
    s.update(0.05);
    const live = s.bubbles.records.filter((b) => b.active);
    live.forEach((b, i) => assert.ok(b.position.y > y0[i] - 1e-9));
    for (let i = 0; i < 200; i++) s.update(0.05);
    assert.equal(s.activeBubbles(), 0);
    const m = new THREE.Matrix4();
    s.bubbles.mesh.getMatrixAt(0, m);
    assert.equal(new THREE.Vector3().setFromMatrixPosition(m).y, -99);
    s.dispose();
  });
});

describe('escapes', () => {
  test('a side-cruising fish dashes along x, away from the threat, and the cruise sign follows', () => {
    const f = record();
    assert.equal(startEscape(f, new THREE.Vector3(2, 2.2, 1.3), null), true);
    assert.ok(f.escapeDir.x < -0.9, 'away from a threat on its right');
    assert.ok(Math.abs(f.escapeDir.z) < 0.2);
    assert.ok(Math.abs(f.escapeDir.length() - 1) < 1e-9);
    assert.equal(f.cruiseSign, -1);
    assert.equal(f.state, 'C_START');
    assert.equal(f.escapeTimer, 0.56);
    assert.equal(f.forcedTurn.timer, 0);
    assert.equal(f.counters.startles, 1);
  });

  test('on top of the threat the fish reverses its heading', () => {
    const f = record();
    startEscape(f, f.head.clone(), null);
    assert.ok(f.escapeDir.x < -0.99);
  });

  test('a second escape is refused while more than 55 % of the first remains', () => {
    const rows = [
      [0.56, false],
      [0.31, false],
      [0.3, true],
      [0, true],
    ];
    for (const [left, ok] of rows) {
      const f = record({ escapeTimer: left });
      assert.equal(startEscape(f, null, null), ok, `${left} s left`);
    }
  });

  test('triggerCStart starts fish within the radius, or all without a threat', () => {
    const s = school(5);
    const threat = s.fish[0].head.clone();
    const near = s.fish.filter((f) => f.head.distanceTo(threat) <= 1).length;
    assert.equal(s.triggerCStart(threat, 1), near);
    assert.ok(near >= 1 && near < 5);
    assert.equal(s.triggerCStart(null), 5 - near, 'fish already escaping are refused');
    s.dispose();
  });
});

describe('stuck guard', () => {
  test('after 2.4 s in place a probe target near the centre; after 3.2 s a lift of 0.16 towards it', () => {
    const f = record();
    const dt = 0.1;
    for (let i = 0; i < 23; i++) stuckGuard(f, dt, i * dt);
    assert.equal(f.probeTarget, null);
    stuckGuard(f, dt, 2.45);
    const probe = f.probeTarget;
    assert.ok(probe?.target?.isVector3, 'probe target given');
    const b = f.bounds;
    assert.ok(Math.abs(probe.target.x) <= 0.225 * (b.maxX - b.minX) + 1e-9);
    assert.ok(Math.abs(probe.target.y - (b.minY + b.maxY) / 2) <= 0.175 * (b.maxY - b.minY) + 1e-9);
    assert.ok(Math.abs(probe.target.z) <= 0.175 * (b.maxZ - b.minZ) + 1e-9);
    assert.equal(f.decorTask, null);
    assert.equal(f.pointerTarget, null);
    assert.equal(f.recovery.timer, 0);
    assert.ok(f.nextDecorTaskAt >= 2.45 + 5 - 1e-9);
    assert.equal(f.state, 'BURST');
    assert.equal(f.stateTimer, 0.75);
    assert.equal(navigationTarget(f), probe);

    const centre = new THREE.Vector3(0, (b.minY + b.maxY) / 2, 0);
    const before = f.nodes.map((n) => n.clone());
    let t = 2.45;
    while (f.guard.t > 0 && f.nodes[4].equals(before[4])) stuckGuard(f, dt, (t += dt));
    assert.ok(t < 3.3 + 1e-9 && t > 3.1, `lifted at ${t.toFixed(2)} s`);
    const moved = f.nodes[4].clone().sub(before[4]);
    assert.ok(Math.abs(moved.length() - 0.16) < 1e-9);
    assert.ok(moved.normalize().dot(centre.clone().sub(before[4]).normalize()) > 0.999);
    assert.ok(f.forward.x < 0, 'heads for the centre');
  });

  test('moving, escaping or being busy at the glass resets the guard', () => {
    const rows = [
      ['escaping', (f) => (f.escapeTimer = 0.3)],
      ['at the glass', (f) => (f.glassTarget = { target: new THREE.Vector3() })],
      ['pecking', (f) => (f.decorTask = { kind: 'PECK_GROUP', active: true })],
      ['swimming', (f, i) => f.nodes.forEach((n) => (n.x += i % 2 ? 0.3 : -0.3))],
    ];
    for (const [name, busy] of rows) {
      const f = record();
      for (let i = 0; i < 40; i++) {
        busy(f, i);
        stuckGuard(f, 0.1, i * 0.1);
      }
      assert.equal(f.probeTarget, null, name);
    }
  });

  test('the probe ends after 3 s; a new one waits for the 5 s cool-down', () => {
    const f = record();
    let t = 0;
    while (!f.probeTarget) stuckGuard(f, 0.1, (t += 0.1));
    const given = t;
    while (f.probeTarget) {
      f.guard.anchor.copy(f.head).x += 1; // keep it from being lifted
      stuckGuard(f, 0.1, (t += 0.1));
    }
    assert.ok(Math.abs(t - given - 3) < 0.11);
  });

  test('the glass target leads unless the fish is escaping', () => {
    const glass = { target: new THREE.Vector3() };
    const f = record({ glassTarget: glass, probeTarget: { target: new THREE.Vector3() } });
    assert.equal(navigationTarget(f), glass);
    f.escapeTimer = 0.2;
    assert.equal(navigationTarget(f), f.probeTarget);
  });
});

describe('no safe move', () => {
  // Six slabs around the body as it lies now, just clear of it.
  function cage(fish, gap) {
    const lo = new THREE.Vector3(Infinity, Infinity, Infinity);
    const hi = new THREE.Vector3(-Infinity, -Infinity, -Infinity);
    for (const row of ribbonPose(fish)) for (const p of [row.center, row.top, row.bottom]) (lo.min(p), hi.max(p));
    const nose = fish.nodes[0].clone().addScaledVector(fish.forward, 0.08);
    lo.min(nose);
    hi.max(nose);
    lo.subScalar(gap);
    hi.addScalar(gap);
    const t = 0.3;
    const slab = (a, b) => new THREE.Box3(new THREE.Vector3(...a), new THREE.Vector3(...b));
    return [
      slab([lo.x - t, lo.y - t, lo.z - t], [lo.x, hi.y + t, hi.z + t]),
      slab([hi.x, lo.y - t, lo.z - t], [hi.x + t, hi.y + t, hi.z + t]),
      slab([lo.x, lo.y - t, lo.z - t], [hi.x, lo.y, hi.z + t]),
      slab([lo.x, hi.y, lo.z - t], [hi.x, hi.y + t, hi.z + t]),
      slab([lo.x, lo.y, lo.z - t], [hi.x, hi.y, lo.z]),
      slab([lo.x, lo.y, hi.z], [hi.x, hi.y, hi.z + t]),
    ];
  }

  test('a caged fish stalls, keeps a pose clear of the cage and stays finite', () => {
    const s = school(1, { schooling: false, camera: sheetCamera() });
    const f = s.fish[0];
    const boxes = cage(f, 0.01);
    // Straight in, without the re-placement that new decor brings.
    s.obstacles = boxes.map((box, i) => ({ id: `c${i}`, kind: 'seiryu_rock_s', box, detail: null, gap: null, foliage: false }));
    assert.ok(poseIsSafe(f, boxes, false), 'the cage does not touch the fish');
    const outcomes = new Set();
    let recovering = 0;
    for (let i = 0; i < 90; i++) {
      // Escapes ask for long steps the cage cannot take.
      if (i % 30 === 0) s.triggerCStart(null);
      s.update(1 / 60);
      outcomes.add(f.guard.lastOutcome);
      if (f.recovery.timer > 0) recovering++;
      assert.ok(f.nodes.every((n) => Number.isFinite(n.x + n.y + n.z)));
      assert.ok(poseIsSafe(f, s.solid, false), `frame ${i}: ${f.guard.lastOutcome}`);
    }
    assert.ok(outcomes.has('stalled'), [...outcomes].join());
    assert.ok(recovering > 0);
    s.dispose();
  });

  test('a lift towards the centre never drops the fish into decor', () => {
    const s = new SpineFishSystem({ bounds: BOUNDS() });
    const f = s.addFish('betta', { texture: texture(), position: new THREE.Vector3(-1.2, 4.36, 0), yaw: Math.PI });
    f.resetSpineAt(new THREE.Vector3(-1.2, 4.36, 0), new THREE.Vector3(-1, 0, 0));
    const reach = Math.max(...ribbonPose(f).flatMap((r) => [r.center.x, r.top.x, r.bottom.x]));
    const wall = [new THREE.Box3(new THREE.Vector3(reach + 0.06, 3, -1), new THREE.Vector3(reach + 0.5, 6, 1))];
    assert.ok(poseIsSafe(f, wall, false));
    const before = f.nodes.map((n) => n.clone());
    assert.equal(nudgeTowardsCentre(f, 0.16, false, wall), false);
    f.nodes.forEach((n, i) => assert.ok(n.distanceTo(before[i]) < 1e-12, 'a refused lift leaves the spine'));
    assert.ok(f.forward.x > 0.9, 'but the fish turns towards open water');
    assert.equal(nudgeTowardsCentre(f, 0.16, false, []), true);
    assert.ok(Math.abs(f.nodes[4].x - before[4].x - 0.16) < 1e-9);
    s.dispose();
  });
});

describe('contact normal', () => {
  test('walls and boxes push inwards', () => {
    const rows = [
      ['left wall', (f) => f.nodes.forEach((n) => (n.x = -2.05)), [1, 0, 0]],
      ['floor', (f) => f.nodes.forEach((n) => (n.y = 1.05)), [0, 1, 0]],
      ['front', (f) => f.nodes.forEach((n) => (n.z = 2.05)), [0, 0, -1]],
    ];
    for (const [name, place, want] of rows) {
      const f = record();
      place(f);
      const n = contactNormal(f, []);
      assert.ok(n.distanceTo(new THREE.Vector3(...want)) < 1e-9, name);
    }
    const f = record();
    const box = new THREE.Box3(new THREE.Vector3(0, 2.1, 0.5), new THREE.Vector3(2, 3, 1.5));
    const n = contactNormal(f, [box]);
    assert.ok(n.y < -0.9, 'a box above pushes down');
  });
});

describe('broken time steps', () => {
  test('dt of 0, negative, NaN or Infinity changes nothing', () => {
    const s = school(4, { camera: sheetCamera() });
    s.emitBubbles(new THREE.Vector3(0, 3, 0), 4);
    s.update(1 / 60);
    const heads = () => s.fish.map((f) => f.nodes.map((n) => n.toArray()).flat());
    const before = { heads: heads(), time: s.time, bubbles: s.bubbles.records.map((b) => b.position.toArray()) };
    for (const dt of [0, -0.02, NaN, Infinity, -Infinity, undefined]) s.update(dt);
    assert.deepEqual(heads(), before.heads);
    assert.equal(s.time, before.time);
    assert.deepEqual(
      s.bubbles.records.map((b) => b.position.toArray()),
      before.bubbles,
    );
    s.dispose();
  });

  test('a long frame advances the clock by at most 0.05 s', () => {
    const s = school(1);
    s.update(0.4);
    assert.equal(s.time, 0.05);
    s.dispose();
  });
});

describe('school interface', () => {
  test('unknown presets and missing textures fail with their messages', () => {
    const s = new SpineFishSystem({ bounds: BOUNDS() });
    assert.throws(() => s.addFish('shark', { texture: texture() }), { message: 'Unknown fish preset: shark' });
    assert.throws(() => s.addFish('betta', {}), { message: 'Texture not loaded for species: betta' });
    assert.equal(s.fish.length, 0);
  });

  test('ids count up and are never reused; fish join the school group', () => {
    const s = school(3);
    assert.deepEqual(
      s.fish.map((f) => f.id),
      [1, 2, 3],
    );
    assert.equal(s.group.name, 'SpineFishSchool');
    assert.ok(s.fish.every((f) => f.mesh.parent === s.group));
    const [a] = s.fish;
    s.pointer.observer = a;
    s.removeFish(a);
    assert.equal(s.pointer.observer, null);
    assert.equal(a.mesh.parent, null);
    assert.deepEqual(
      s.fish.map((f) => f.id),
      [2, 3],
    );
    // After a removal the next fish must not take the id of one swimming.
    s.addFish('tetra', { texture: texture(), position: new THREE.Vector3(0, 3, 0) });
    assert.deepEqual(
      s.fish.map((f) => f.id),
      [2, 3, 4],
    );
    assert.ok(s.fish.every((f) => f.mesh.name === `fish-${f.id}`));
  });

  test('the pointer notes real moves and releases the observer', () => {
    const s = new SpineFishSystem({ bounds: BOUNDS() });
    s.time = 1;
    s.setPointer(0.1, 0.2);
    assert.equal(s.pointer.moved, 1);
    s.pointer.observer = {};
    s.time = 5;
    s.setPointer(0.105, 0.2);
    assert.equal(s.pointer.moved, 1, 'a jitter is no move');
    assert.ok(s.pointer.observer);
    s.setPointer(0.12, 0.2);
    assert.equal(s.pointer.moved, 5);
    assert.equal(s.pointer.observer, null);
    s.clearPointer();
    assert.equal(s.pointer.active, false);
    s.time = 6;
    s.setPointer(0.12, 0.2);
    assert.equal(s.pointer.moved, 6, 'a fresh pointer counts as a move');
  });

  test('new obstacles drop squads and tasks, keep only boxes above the floor, and re-place cut fish', () => {
    const s = school(3);
    s.update(1 / 60);
    for (const f of s.fish) {
      f.decorTask = { kind: 'ORBIT' };
      f.recovery.timer = 1;
      f.wallTurn.timer = 1;
    }
    const cutting = s.fish[0].nodes[4].clone();
    const box = new THREE.Box3(cutting.clone().subScalar(0.3), cutting.clone().addScalar(0.3));
    const buried = new THREE.Box3(new THREE.Vector3(-1, -2, -1), new THREE.Vector3(1, 0.5, 1));
    s.setObstacles([
      { id: 'rock', kind: 'seiryu_rock_s', box, detail: null, gap: null, foliage: false },
      { id: 'deep', kind: 'river_pebbles', box: buried, detail: null, gap: null, foliage: false },
    ]);
    assert.deepEqual(
      s.obstacles.map((o) => o.id),
      ['rock'],
    );
    assert.equal(s.squads.size, 0);
    for (const f of s.fish) {
      assert.equal(f.decorTask, null);
      assert.equal(f.recovery.timer, 0);
      assert.equal(f.wallTurn.timer, 0);
    }
    assert.ok(!box.containsPoint(s.fish[0].nodes[4]), 'the cut fish was placed again');
    s.dispose();
  });
});

describe('feeding pace', () => {
  // A fish whose step only records the time step it was given.
  function paced(over = {}) {
    const f = { steps: [], seenTarget: [], glassTarget: null, probeTarget: null, escapeTimer: 0, feedTarget: null, happy: false, pointerTarget: null, ...over };
    f.update = function (dt) {
      this.steps.push(dt);
      this.seenTarget.push(this.pointerTarget);
    };
    return installFeedingPace(f);
  }
  const settle = (f, n = 400) => {
    for (let i = 0; i < n; i++) f.update(1 / 60);
    return f.steps.at(-1) * 60;
  };

  test('the goal pace: 1.55 chasing food, 1.08 when fed, 1 otherwise; suspended while busy', () => {
    const food = new THREE.Vector3(0, 2, 0);
    const rows = [
      ['chasing food', { feedTarget: food }, FEED_SPEED, FEED_SPEED],
      ['fed', { happy: true }, HAPPY_SPEED, HAPPY_SPEED],
      ['idle', {}, 1, 1],
      ['fleeing the glass', { feedTarget: food, glassTarget: {}, escapeTimer: 0.4 }, 1, 1],
      ['probing', { feedTarget: food, probeTarget: {} }, 1, 1],
      ['escaping', { happy: true, escapeTimer: 0.5 }, 1, 1],
    ];
    for (const [name, over, pace, step] of rows) {
      const f = paced(over);
      assert.ok(Math.abs(settle(f) - step) < 1e-9, name);
      assert.equal(f.pace, pace, `${name}: the pace snaps to its goal`);
    }
  });

  test('busy fish step with the plain time step even while the pace is high', () => {
    const f = paced({ feedTarget: new THREE.Vector3() });
    settle(f);
    f.escapeTimer = 0.5;
    f.update(1 / 60);
    assert.equal(f.steps.at(-1), 1 / 60);
    assert.ok(f.pace < FEED_SPEED);
  });

  test('the pace eases in with 1 − exp(−5 dt)', () => {
    const f = paced({ feedTarget: new THREE.Vector3() });
    f.update(0.1);
    const want = 1 + (FEED_SPEED - 1) * (1 - Math.exp(-0.5));
    assert.ok(Math.abs(f.pace - want) < 1e-12);
    assert.ok(Math.abs(f.steps[0] - 0.1 * want) < 1e-12);
  });

  test('food replaces the pointer target for the step only; installing twice wraps once', () => {
    const mine = { target: new THREE.Vector3(), curiosity: true };
    const food = new THREE.Vector3(1, 2, 3);
    const f = paced({ feedTarget: food, pointerTarget: mine });
    installFeedingPace(f);
    f.update(1 / 60);
    assert.equal(f.steps.length, 1);
    assert.equal(f.seenTarget[0].target, food);
    assert.equal(f.seenTarget[0].feeding, true);
    assert.equal(f.pointerTarget, mine);
  });

  test('bad time steps pass through without touching the pace', () => {
    const f = paced({ feedTarget: new THREE.Vector3() });
    for (const dt of [0, NaN, -1]) f.update(dt);
    assert.equal(f.pace, 1);
  });

  test('the facade enables the pace on every fish it adds', () => {
    const h = new HybridFishSystem({ bounds: BOUNDS() });
    const fish = h.addFish('betta', { texture: texture(), position: new THREE.Vector3(0, 3, 0) });
    assert.equal(fish.feedingPaceInstalled, true);
    assert.equal(h.fish[0], fish);
    assert.equal(h.bounds, h.school.bounds);
    h.update(1 / 60, null, []);
    assert.equal(h.time, 1 / 60);
    h.dispose();
  });
});

describe('tank adapter', () => {
  const camera = sheetCamera();
  const bounds = BOUNDS();
  const records = [
    { id: 'a', inTank: true, size: 'small', png: 'x' },
    { id: 'b', inTank: true, size: 'medium', png: 'y' },
  ];
  function tankWith() {
    const scene = new THREE.Scene();
    const tank = createTankSchool({ scene, camera, bounds });
    const fish = wantedFish(records).map((entry, i) =>
      tank.add({
        entry,
        skin: { texture: texture(), aspect: 0.5 },
        slot: spawnSlot(i, entry.small, 'mini', bounds, 7.96),
        inkWater: null,
        light: 1.06,
        waterHue: new THREE.Color(0.1, 0.2, 0.3),
      }),
    );
    return { scene, tank, fish };
  }

  test('drawn fish swim as their species with the drawn size and the scene light', () => {
    const { scene, tank, fish } = tankWith();
    const [small, medium] = fish;
    assert.equal(scene.getObjectByName('SpineFishSchool'), tank.system.school.group);
    assert.equal(small.speciesKey, 'tetra');
    assert.equal(small.schooling, true);
    assert.equal(small.speciesId, 'drawn-small');
    assert.equal(medium.speciesKey, 'betta');
    assert.equal(medium.schooling, false);
    assert.equal(medium.rosterId, 'b');
    assert.ok(small.length > 1.42 * 0.38 * 0.87 && small.length < 1.42 * 0.38 * 1.13);
    assert.equal(small.aspect, 0.5);
    assert.equal(small.feedingPaceInstalled, true);
    assert.deepEqual(small.uniforms.uLightColor.value.toArray(), [1.06, 1.06, 1.06]);
    tank.setLight(0.38, new THREE.Color(0.5, 0.5, 0.5));
    assert.deepEqual(medium.uniforms.uLightColor.value.toArray(), [0.38, 0.38, 0.38]);
    assert.deepEqual(medium.uniforms.uWaterHue.value.toArray(), [0.5, 0.5, 0.5]);
    assert.equal(tank.head(small), small.head);
    assert.equal(tank.atCatGlass(small), false);
    small.glassTarget = { target: new THREE.Vector3() };
    assert.equal(tank.atCatGlass(small), true);
    tank.remove(medium);
    assert.equal(tank.system.fish.length, 1);
    tank.dispose();
  });

  test('new bounds carry every fish over in proportion and keep the shared record', () => {
    const { tank, fish } = tankWith();
    const shared = tank.system.bounds;
    const [f] = fish;
    const old = { ...shared };
    const fx = (f.head.x - old.minX) / (old.maxX - old.minX);
    const fy = (f.head.y - old.minY) / (old.maxY - old.minY);
    const next = { minX: -3.62, maxX: 3.62, minY: 0.6, maxY: 6.0, minZ: -2.12, maxZ: 2.12 };
    tank.setBounds(next, old);
    assert.equal(tank.system.bounds, shared, 'the record is updated in place');
    assert.equal(f.bounds, shared);
    assert.deepEqual({ ...shared }, next);
    assert.ok(Math.abs(f.head.x - (next.minX + fx * 7.24)) < 1e-9);
    assert.ok(Math.abs(f.head.y - (next.minY + fy * 5.4)) < 1e-9);
    assert.ok(Math.abs(f.nodes[1].distanceTo(f.nodes[0]) - f.segLength) < 1e-9, 'the spine is laid afresh');
    tank.dispose();
  });

  test('the pointer reaches the school and leaves it again', () => {
    const { tank } = tankWith();
    tank.pointer({ x: 0.2, y: -0.1 });
    assert.equal(tank.system.school.pointer.active, true);
    assert.equal(tank.system.school.pointer.x, 0.2);
    tank.pointer(null);
    assert.equal(tank.system.school.pointer.active, false);
    tank.update(1 / 60, null);
    tank.fitSheets(camera);
    tank.setNight(1);
    assert.ok(tank.system.fish.every((f) => Number.isFinite(f.head.x)));
    tank.dispose();
  });
});
