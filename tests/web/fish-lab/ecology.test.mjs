import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';

import {
  createSteerState,
  fishHull,
  freeDistance,
  hash01,
  placeFish,
  poseIsSafe,
  ribbonPose,
  solidBoxes,
  spacing,
  updateCruise,
  waveEnvelope,
} from '../../../web/fish-lab/ecology.js';
import { mergedPreset } from '../../../web/fish-lab/fish-presets.js';
import { random } from '../../../web/art.js';
import { joinSquad, listNeighbours, newGroup, snapshot, swimAlone } from '../../../web/fish-lab/spine-fish-system/frame-records.js';

const close = (a, b, eps = 1e-9) => assert.ok(Math.abs(a - b) <= eps, `${a} != ${b} (±${eps})`);
const finiteVec = (v) => Number.isFinite(v.x) && Number.isFinite(v.y) && Number.isFinite(v.z);
const box = (x0, y0, z0, x1, y1, z1) => new THREE.Box3(new THREE.Vector3(x0, y0, z0), new THREE.Vector3(x1, y1, z1));
const bounds = (halfX, minY, maxY, halfZ) => ({ minX: -halfX, maxX: halfX, minY, maxY, minZ: -halfZ, maxZ: halfZ });

// A plain fish record with the fields the steering and pose tests read.
function makeFish(o = {}) {
  const schooling = o.schooling ?? false;
  const archetype = schooling ? 'schooling_mini' : 'hover_grace';
  const preset = { ...mergedPreset(o.species ?? 'betta', archetype), ...(o.preset ?? {}) };
  const length = o.length ?? 1.42;
  const aspect = o.aspect ?? 0.75;
  const nodes = Array.from({ length: 9 }, () => new THREE.Vector3());
  const fish = {
    id: o.id ?? 1,
    rosterId: o.rosterId ?? 'r1',
    speciesId: 'betta',
    zone: 'mid',
    schooling,
    drawn: o.drawn ?? true,
    small: schooling,
    archetype,
    preset,
    length,
    segLength: length / 8,
    aspect,
    bodyHeight: length * aspect,
    bounds: o.bounds ?? bounds(4, 1, 7, 4),
    rng: o.rng ?? random(563),
    hasCamera: o.hasCamera ?? true,
    nodes,
    ups: Array.from({ length: 9 }, () => new THREE.Vector3(0, 1, 0)),
    head: nodes[0],
    forward: new THREE.Vector3(1, 0, 0),
    velocity: new THREE.Vector3(),
    up: new THREE.Vector3(0, 1, 0),
    speed: o.speed ?? preset.cruiseSpeed,
    thrust: 0.35,
    swimPhase: 0,
    tailPhase: 0.7,
    turnRate: 0,
    bank: 0,
    yaw: 0,
    pitch: 0,
    preferredDepth: o.preferredDepth ?? 0,
    cruiseSign: 1,
    state: 'COAST',
    stateTimer: 0.8,
    stateElapsed: 0,
    stateDuration: 0.8,
    escapeTimer: 0,
    escapeDuration: 0.56,
    escapeSide: 1,
    escapeDir: new THREE.Vector3(),
    forcedTurn: { timer: 0, dir: new THREE.Vector3() },
    glassTarget: null,
    probeTarget: null,
    pointerTarget: null,
    decorTask: null,
    wallTurn: { side: 0, timer: 0 },
    recovery: { dir: new THREE.Vector3(), timer: 0 },
    flinch: new THREE.Vector3(),
    pointerEscape: false,
    glassFlee: false,
    counters: { pulses: 0, hovers: 0, startles: 0, turns: 0, profileFrames: 0, totalFrames: 0, gapFrames: 0 },
    visualPhase: 0.7,
    visualThrust: 0.35,
    impulse: 0,
    steer: createSteerState(),
    resets: [],
    resetSpineAt(p, dir) {
      this.resets.push(p.clone());
      this.forward.copy(dir).normalize();
      lay(this, p);
    },
  };
  const heading = o.heading ?? new THREE.Vector3(1, 0, 0);
  fish.forward.copy(heading).normalize();
  fish.yaw = Math.atan2(-fish.forward.z, fish.forward.x);
  lay(fish, o.at ?? new THREE.Vector3(0, 4, 0));
  fish.velocity.copy(fish.forward).multiplyScalar(fish.speed);
  return fish;
}

function lay(fish, p) {
  fish.nodes[0].copy(p);
  for (let i = 1; i < 9; i++) fish.nodes[i].copy(fish.nodes[i - 1]).addScaledVector(fish.forward, -fish.segLength);
}

// The group a fish in no squad steps with, seeing the snapshots `snaps`
// (its own left out), as the school makes it.
function soloGroup(f, snaps = []) {
  const group = newGroup();
  swimAlone(group, f, 1);
  listNeighbours(group, snaps, f);
  return group;
}

// The groups of one squad's members for a frame, as the school makes them.
function squadGroups(squad, members, snaps) {
  const slice = { key: squad.key, squad, members };
  return members.map((f, i) => {
    const group = newGroup();
    joinSquad(group, snaps[i], slice, i, 1);
    listNeighbours(group, snaps, f);
    return group;
  });
}

// Moves the head along the velocity; the body follows it like a chain.
function advance(fish, dt) {
  fish.head.addScaledVector(fish.velocity, dt);
  for (let i = 1; i < 9; i++) {
    const link = fish.nodes[i].clone().sub(fish.nodes[i - 1]);
    if (link.lengthSq() < 1e-12) link.copy(fish.forward).negate();
    fish.nodes[i].copy(fish.nodes[i - 1]).addScaledVector(link.normalize(), fish.segLength);
  }
}

// Steps several fish together, each seeing the others' snapshots.
function simulate(fishes, seconds, dt = 1 / 60, boxes = [], onFrame = null) {
  let time = 0;
  for (let k = 0; k < Math.round(seconds / dt); k++) {
    const snaps = fishes.map(snapshot);
    for (const f of fishes) {
      updateCruise(f, dt, time, soloGroup(f, snaps), boxes, {});
      advance(f, dt);
    }
    time += dt;
    if (onFrame) onFrame(time);
  }
}

// ------------------------------------------------------------------ hash

// Reference with BigInt arithmetic, written straight from the definition.
function hashByHand(text, salt) {
  const M = 0xffffffffn;
  let h = (2166136261n ^ BigInt(salt)) & M;
  for (let i = 0; i < text.length; i++) {
    h ^= BigInt(text.charCodeAt(i));
    h = (h * 16777619n) & M;
  }
  h ^= h >> 16n;
  h = (h * 0x7feb352dn) & M;
  h ^= h >> 15n;
  h = (h * 0x846ca68bn) & M;
  h ^= h >> 16n;
  return Number(h) / 2 ** 32;
}

describe('hash01', () => {
  test('known values', () => {
    // Worked through the definition once outside this code base.
    assert.equal(hash01('', 0), 0.4534318521618843);
    assert.equal(hash01('a', 4), 0.19189115543849766);
    assert.equal(hash01('solo:r1:1', 4), 0.9180602000560611);
  });

  test('matches the definition over UTF-16 code units', () => {
    for (const [text, salt] of [
      ['mixed:3,4,7', 4],
      ['solo:fish-é:12', 9],
      ['🐟', 1],
      ['x'.repeat(300), 0xffff],
    ]) {
      close(hash01(text, salt), hashByHand(text, salt), 0);
    }
    assert.notEqual(hash01('🐟', 0), hash01('\uD83D', 0));
  });

  test('stays in [0, 1) and depends on the salt', () => {
    for (let i = 0; i < 200; i++) {
      const v = hash01(`k${i}`, i);
      assert.ok(v >= 0 && v < 1);
    }
    assert.notEqual(hash01('solo:r1:1', 4), hash01('solo:r1:1', 5));
  });
});

// ------------------------------------------------------------------ sizes

describe('hull, spacing and wave envelope', () => {
  test('hull margins', () => {
    const cases = [
      // length, aspect, half height, lateral, vertical
      [0.3, 0.44, 0.066, 0.18, 0.18],
      [0.54, 0.44, 0.1188, 0.1972, 0.2188],
      [0.8, 0.5, 0.2, 0.244, 0.3],
      [1.42, 0.75, 0.5325, 0.32, 0.6325],
    ];
    for (const [length, aspect, half, lateral, vertical] of cases) {
      const h = fishHull({ length, aspect });
      close(h.halfHeight, half, 1e-12);
      close(h.lateral, lateral, 1e-12);
      close(h.vertical, vertical, 1e-12);
    }
  });

  test('spacing is 0.9 of the mean length', () => {
    close(spacing({ length: 0.54 }, { length: 1.42 }), 0.882, 1e-12);
    close(spacing({ length: 1.42 }, { length: 1.42 }), 1.278, 1e-12);
  });

  test('wave envelope', () => {
    close(waveEnvelope(0), 0.08, 1e-12);
    close(waveEnvelope(0.5), 0.38, 1e-12);
    close(waveEnvelope(1), 1, 1e-12);
  });
});

describe('solidBoxes', () => {
  test('detail cells, whole boxes, and foliage without cells left out', () => {
    const cell1 = box(0, 0, 0, 1, 1, 1);
    const cell2 = box(2, 0, 0, 3, 1, 1);
    const rock = box(-3, 0, -1, -2, 1, 1);
    const tuft = box(5, 0, 0, 6, 3, 1);
    const rooted = box(7, 0, 0, 7.2, 0.4, 0.2);
    const out = solidBoxes([
      { id: 'a', box: box(0, 0, 0, 3, 1, 1), detail: [cell1, cell2], foliage: false },
      { id: 'b', box: rock, detail: null, foliage: false },
      { id: 'c', box: tuft, detail: null, foliage: true },
      { id: 'd', box: tuft, detail: [rooted], foliage: true },
      { id: 'e', box: rock, detail: [], foliage: false },
    ]);
    assert.deepEqual(out, [cell1, cell2, rock, rooted, rock]);
    assert.deepEqual(solidBoxes(null), []);
  });
});

// ------------------------------------------------------------------ clearance

describe('freeDistance', () => {
  const b = bounds(2, 0, 4, 2);
  const p = new THREE.Vector3(0, 2, 0);
  const cases = [
    ['wall ahead moved in by the pad', new THREE.Vector3(1, 0, 0), 5, 0.2, [], null, 1.8],
    ['horizon shorter than the wall', new THREE.Vector3(1, 0, 0), 1, 0.2, [], null, 1],
    ['diagonal to the z wall', new THREE.Vector3(0, 0, -1), 5, 0.5, [], null, 1.5],
    ['the approached pane left out', new THREE.Vector3(1, 0, 0), 5, 0.2, [], 'maxX', 5],
    ['floor and ceiling are not walls here', new THREE.Vector3(0, 1, 0), 5, 0.2, [], null, 5],
    ['box entry grown by the pad', new THREE.Vector3(1, 0, 0), 5, 0.1, [box(1, 1.5, -0.5, 1.5, 2.5, 0.5)], null, 0.9],
    ['box beside the ray', new THREE.Vector3(1, 0, 0), 5, 0.1, [box(1, 1.5, 1, 1.5, 2.5, 1.5)], null, 1.9],
    ['inside a box heading to its centre', new THREE.Vector3(1, 0, 0), 5, 0.1, [box(-0.05, 1, -1, 2, 3, 1)], null, 0],
    ['inside a box heading away from it', new THREE.Vector3(-1, 0, 0), 5, 0.1, [box(-0.05, 1, -1, 2, 3, 1)], null, 1.9],
  ];
  for (const [name, d, horizon, pad, boxes, skip, want] of cases) {
    test(name, () => close(freeDistance(b, boxes, p, d.normalize(), horizon, pad, skip), want, 1e-9));
  }
});

// ------------------------------------------------------------------ body and pose

describe('ribbonPose', () => {
  test('a straight still body: rows along the spine, edges a body height apart', () => {
    const fish = makeFish({ preset: { finFlutter: 0 }, at: new THREE.Vector3(1, 4, 0) });
    fish.visualPhase = 1.05; // the sheet wave sin(phase − 1.05 − k t) starts at 0 at the snout
    const rows = ribbonPose(fish);
    assert.equal(rows.length, 49);
    for (let r = 0; r < 49; r++) {
      const { center, top, bottom } = rows[r];
      close(center.x, 1 - (r / 48) * fish.length, 1e-9);
      close(center.z, 0, 1e-12);
      close(top.y - bottom.y, fish.bodyHeight, 1e-9);
      close(top.y - center.y, fish.bodyHeight / 2, 1e-9);
    }
    close(rows[0].center.y, 4, 1e-9);
    const t = 1;
    const waveY = fish.length * 0.07 * waveEnvelope(t) * Math.sin(1.05 - fish.preset.waveNumber * t - 1.05) * (0.8 + 0.65 * 0.35);
    close(rows[48].center.y, 4 + waveY, 1e-9);
  });

  test('fin flutter moves the edges sideways within the quick-test allowance', () => {
    const fish = makeFish({ at: new THREE.Vector3(1, 4, 0) });
    const L = fish.length;
    for (const thrust of [0, 0.35, 1.46]) {
      fish.visualThrust = thrust;
      let most = 0;
      for (let k = 0; k < 64; k++) {
        fish.visualPhase = (k / 64) * 2 * Math.PI;
        for (const row of ribbonPose(fish)) most = Math.max(most, Math.abs(row.top.z), Math.abs(row.bottom.z));
      }
      const allowance = 0.85 * fish.preset.finFlutter * L * (0.65 + thrust);
      assert.ok(most > 0.3 * allowance, `flutter visible (${most})`);
      assert.ok(most <= allowance + 1e-9, `${most} within ${allowance}`);
    }
  });

  test('rows refilled in place match fresh rows after each change the wave depends on', () => {
    const fish = makeFish({ at: new THREE.Vector3(0.4, 3, 0.2) });
    fish.visualPhase = 0.7;
    fish.visualThrust = 0.35;
    fish.impulse = 0;
    const kept = ribbonPose(fish);
    const changes = [
      ['same beat, moved spine', (f) => f.nodes.forEach((n, i) => n.add(new THREE.Vector3(0.01 * i, -0.02, 0.03)))],
      ['phase', (f) => (f.visualPhase += 0.4)],
      ['thrust', (f) => (f.visualThrust = 1.1)],
      ['impulse', (f) => (f.impulse = 0.6)],
      ['length', (f) => (f.length *= 1.2)],
      ['aspect', (f) => (f.aspect = 0.5)],
      ['wave number', (f) => (f.preset = { ...f.preset, waveNumber: f.preset.waveNumber + 1 })],
      ['flutter', (f) => (f.preset = { ...f.preset, finFlutter: 0 })],
    ];
    for (const [what, change] of changes) {
      change(fish);
      const again = ribbonPose(fish, kept);
      const fresh = ribbonPose(fish);
      for (let r = 0; r < fresh.length; r++)
        for (const k of ['center', 'top', 'bottom']) assert.deepEqual(again[r][k].toArray(), fresh[r][k].toArray(), `${what}: row ${r} ${k}`);
    }
  });
});

describe('poseIsSafe', () => {
  const tank = bounds(4, 1, 7, 4);
  const atRest = () => makeFish({ bounds: tank, at: new THREE.Vector3(0.7, 4, 0) });

  test('open water is safe, the glass is not', () => {
    const fish = atRest();
    assert.equal(poseIsSafe(fish, []), true);
    lay(fish, new THREE.Vector3(3.97, 4, 0));
    assert.equal(poseIsSafe(fish, []), false);
    lay(fish, new THREE.Vector3(0.7, 7 - fish.bodyHeight / 2 + 0.01, 0));
    assert.equal(poseIsSafe(fish, []), false);
  });

  test('bounds that just hold the drawn body and snout are safe; a hair less on any side is not', () => {
    const fish = atRest();
    fish.visualPhase = 2.2;
    fish.visualThrust = 0.9;
    const held = new THREE.Box3();
    for (const row of ribbonPose(fish)) held.expandByPoint(row.center).expandByPoint(row.top).expandByPoint(row.bottom);
    held.expandByPoint(fish.forward.clone().normalize().multiplyScalar(0.08).add(fish.nodes[0]));
    const exact = { minX: held.min.x, maxX: held.max.x, minY: held.min.y, maxY: held.max.y, minZ: held.min.z, maxZ: held.max.z };
    fish.bounds = exact;
    assert.equal(poseIsSafe(fish, [], false), true, 'just held');
    for (const [side, by] of [
      ['minX', 1e-9],
      ['maxX', -1e-9],
      ['minY', 1e-9],
      ['maxY', -1e-9],
      ['minZ', 1e-9],
      ['maxZ', -1e-9],
    ]) {
      fish.bounds = { ...exact, [side]: exact[side] + by };
      assert.equal(poseIsSafe(fish, [], false), false, side);
    }
  });

  test('a decor cell crossed only by the sheet makes the pose unsafe', () => {
    // The spine runs along y = 4 from x = 0.7 back to x = -0.72; the sheet reaches about 0.53 above it.
    const cases = [
      // cell bottom above the spine, margin, safe
      [0.3, false, false], // cuts the sheet, the spine is well clear
      [0.3, true, false],
      [0.66, false, true], // just above the sheet's top edge and its wave
      [0.66, true, false], // inside the vertical margin
      [0.9, true, true],
    ];
    for (const [above, margin, safe] of cases) {
      const fish = atRest();
      const cell = box(-0.2, 4 + above, -0.05, 0.2, 4 + above + 0.4, 0.05);
      assert.equal(poseIsSafe(fish, [cell], margin), safe, `cell ${above} above, margin ${margin}`);
    }
  });

  test('the snout segment counts', () => {
    const fish = atRest();
    fish.visualPhase = 1.05 + fish.preset.waveNumber * 0; // no wave offset at the snout
    const lip = box(0.72, 3.99, -0.01, 0.75, 4.01, 0.01);
    assert.equal(poseIsSafe(fish, [lip], false), false);
    const ahead = box(0.8, 3.99, -0.01, 0.85, 4.01, 0.01);
    assert.equal(poseIsSafe(fish, [ahead], false), true);
  });

  test('a broken pose is never safe', () => {
    const fish = atRest();
    fish.nodes[3].x = NaN;
    assert.equal(poseIsSafe(fish, []), false);
  });
});

// ------------------------------------------------------------------ placement

describe('placeFish', () => {
  test('a safe spot clear of neighbours stays where it is', () => {
    const fish = makeFish({ at: new THREE.Vector3(0.7, 4, 0) });
    assert.equal(placeFish(fish, [], []), true);
    assert.equal(fish.resets.length, 0);
    close(fish.head.x, 0.7, 0);
  });

  test('moves off a neighbour to the first clear candidate', () => {
    const other = makeFish({ id: 2, at: new THREE.Vector3(0.7, 4, 0) });
    const fish = makeFish({ id: 3, at: new THREE.Vector3(0.7, 4, 0) });
    assert.equal(placeFish(fish, [other], []), true);
    assert.ok(fish.resets.length > 0 && fish.resets.length <= 175, 'found on the spiral');
    assert.ok(fish.nodes[4].distanceTo(other.nodes[4]) > spacing(fish, other));
    assert.equal(poseIsSafe(fish, []), true);
  });

  test('an overfull tank ends after 560 candidates at the last one', () => {
    const tank = bounds(1.5, 1, 3, 1.5);
    const fish = makeFish({ bounds: tank, at: new THREE.Vector3(0, 2, 0) });
    const blocker = box(-5, -5, -5, 5, 5, 5);
    assert.equal(placeFish(fish, [], [blocker]), false);
    assert.equal(fish.resets.length, 560);
    assert.deepEqual(fish.head.toArray(), fish.resets.at(-1).toArray());
    // Every candidate stays inside the padded box.
    const padH = Math.min(0.9, fish.length + 0.03);
    for (const p of fish.resets) assert.ok(Math.abs(p.x) <= 1.5 - padH + 1e-9 && Math.abs(p.z) <= 1.5 - padH + 1e-9);
  });

  test('with no room from neighbours a safe pose is still taken', () => {
    const tank = bounds(2, 1, 4, 2);
    const crowd = [];
    for (let x = -2; x <= 2; x += 0.5)
      for (let y = 1; y <= 4; y += 0.5)
        for (let z = -2; z <= 2; z += 0.5) {
          crowd.push({ center: new THREE.Vector3(x, y, z), length: 1.42 });
        }
    const fish = makeFish({ bounds: tank, at: new THREE.Vector3(0.7, 2.5, 0) });
    assert.equal(placeFish(fish, crowd, []), true);
    assert.ok(fish.resets.length > 420 && fish.resets.length <= 560);
    assert.equal(poseIsSafe(fish, []), true);
  });
});

// ------------------------------------------------------------------ steering

function stateOf(fish) {
  return JSON.stringify({
    forward: fish.forward.toArray(),
    velocity: fish.velocity.toArray(),
    speed: fish.speed,
    yaw: fish.yaw,
    pitch: fish.pitch,
    bank: fish.bank,
    thrust: fish.thrust,
    tail: fish.tailPhase,
    state: fish.state,
    timer: fish.stateTimer,
    steer: fish.steer,
  });
}

describe('updateCruise', () => {
  test('an unusable time step changes nothing', () => {
    for (const dt of [0, -0.016, NaN, Infinity, -Infinity, undefined]) {
      const fish = makeFish();
      fish.escapeTimer = 0.3;
      const before = stateOf(fish);
      updateCruise(fish, dt, 1, soloGroup(fish), [], {});
      assert.equal(stateOf(fish), before, `dt ${dt}`);
    }
  });

  test('heading stays a finite unit vector, even from a zero heading', () => {
    const decor = [box(-0.6, 1, -0.6, 0.6, 2.6, 0.6), box(2, 1, 1, 3, 3, 2)];
    const fishes = [
      makeFish({ id: 1, rosterId: 'a', at: new THREE.Vector3(-2, 3.5, 0.5) }),
      makeFish({ id: 2, rosterId: 'b', at: new THREE.Vector3(2, 4, -0.5), heading: new THREE.Vector3(-1, 0, 0) }),
      makeFish({ id: 3, rosterId: 'c', species: 'tetra', length: 0.54, aspect: 0.44, at: new THREE.Vector3(0, 5, 1) }),
    ];
    fishes[2].forward.set(0, 0, 0);
    fishes[1].recovery.timer = 0.5;
    fishes[0].escapeTimer = 0.56;
    fishes[0].escapeDir.set(0, 0, 0);
    const rng = random(11);
    let time = 0;
    for (let k = 0; k < 600; k++) {
      const dt = [1 / 60, 1 / 30, 0.05, 1e-6][k % 4] * (0.5 + rng());
      const snaps = fishes.map(snapshot);
      for (const f of fishes) {
        updateCruise(f, dt, time, soloGroup(f, snaps), decor, {});
        assert.ok(finiteVec(f.forward) && finiteVec(f.velocity) && Number.isFinite(f.speed));
        close(f.forward.length(), 1, 1e-9);
        advance(f, dt);
      }
      time += dt;
    }
  });

  test('two fish meeting head-on pass on sides decided by their ids', () => {
    const run = (idA, idB) => {
      const a = makeFish({ id: 1, rosterId: idA, at: new THREE.Vector3(-1.6, 4, 0) });
      const b = makeFish({ id: 2, rosterId: idB, at: new THREE.Vector3(1.6, 4, 0), heading: new THREE.Vector3(-1, 0, 0) });
      // Each swims for a point behind the other, straight through its path.
      a.navTarget = { kind: 'PROBE', target: new THREE.Vector3(3.5, 4, 0), active: true };
      b.navTarget = { kind: 'PROBE', target: new THREE.Vector3(-3.5, 4, 0), active: true };
      // Sides measured where the heads cross.
      let zGap = null;
      let yGap = null;
      simulate([a, b], 5, 1 / 60, [], () => {
        if (zGap === null && a.head.x >= b.head.x) {
          zGap = a.head.z - b.head.z;
          yGap = a.head.y - b.head.y;
        }
      });
      assert.notEqual(zGap, null, 'they meet');
      return { zGap, yGap };
    };
    const first = run('fish-a', 'fish-b');
    assert.ok(first.zGap > 0.1, `smaller id passes on +z (${first.zGap})`);
    assert.ok(first.yGap < -0.02, `smaller id passes below (${first.yGap})`);
    const swapped = run('fish-b', 'fish-a');
    assert.ok(swapped.zGap < -0.1, `swapped ids swap sides (${swapped.zGap})`);
    assert.ok(swapped.yGap > 0.02);
  });

  test('a pass side next to the glass is flipped away from it', () => {
    const tank = bounds(4, 1, 7, 1.2);
    const passOf = (z) => {
      const a = makeFish({ id: 1, rosterId: 'a', bounds: tank, at: new THREE.Vector3(-0.9, 4, z) });
      const b = makeFish({ id: 2, rosterId: 'b', bounds: tank, at: new THREE.Vector3(0.9, 4, z), heading: new THREE.Vector3(-1, 0, 0) });
      updateCruise(a, 1 / 60, 0, soloGroup(a, [snapshot(b)]), [], {});
      return a.steer.pass.z;
    };
    assert.ok(passOf(0) > 0, 'open water: the smaller id takes +z');
    assert.ok(passOf(0.75) < 0, 'the +z side is too close to the front pane');
  });

  test('a narrow tank gets weaker, smoother neighbour fields', () => {
    const magnetAfterOneStep = (half, apart) => {
      const tank = bounds(half, 1, 7, half);
      const a = makeFish({ id: 1, rosterId: 'a', bounds: tank, at: new THREE.Vector3(0.5, 4, apart / 2) });
      const b = makeFish({ id: 2, rosterId: 'b', bounds: tank, at: new THREE.Vector3(0.5, 4, -apart / 2) });
      updateCruise(a, 1 / 60, 0, soloGroup(a, [snapshot(b)]), [], {});
      return a.steer.magnet.length();
    };
    const narrow = magnetAfterOneStep(1.6, 0.4); // span 3.2 < 3.6
    const wide = magnetAfterOneStep(4, 0.4); // span 8 ≥ 6.8
    assert.ok(narrow > 0 && wide > 0);
    assert.ok(narrow < 0.7 * wide, `narrow ${narrow} vs wide ${wide}`);
    // 2.3 apart lies inside the full radius (2.64) but outside the narrowed one (2.06).
    assert.ok(magnetAfterOneStep(4, 2.3) > 0);
    assert.equal(magnetAfterOneStep(1.6, 2.3), 0);
  });

  test('in a narrow tank the fish keeps turning within its rate limit', () => {
    const tank = bounds(1.6, 1, 5, 1.6);
    const fishes = [
      makeFish({ id: 1, rosterId: 'a', bounds: tank, at: new THREE.Vector3(0.2, 3, 0.3) }),
      makeFish({ id: 2, rosterId: 'b', bounds: tank, at: new THREE.Vector3(-0.3, 3.2, -0.4), heading: new THREE.Vector3(-1, 0, 0.2) }),
    ];
    const dt = 1 / 60;
    const last = fishes.map((f) => f.yaw);
    let worst = 0;
    simulate(fishes, 8, dt, [], () => {
      fishes.forEach((f, i) => {
        const step = Math.abs(Math.atan2(Math.sin(f.yaw - last[i]), Math.cos(f.yaw - last[i])));
        worst = Math.max(worst, step / dt);
        last[i] = f.yaw;
      });
    });
    // The steepest non-escape limit is the recovery one, 3.05 rad/s.
    assert.ok(worst <= 3.05 + 1e-6, `turned at ${worst} rad/s`);
    for (const f of fishes) {
      assert.ok(Math.abs(f.nodes[4].x) < 1.6 && Math.abs(f.nodes[4].z) < 1.6, 'soft fields keep it inside');
    }
  });

  test('a lone fish loops through its zone at its home height', () => {
    const fish = makeFish({ at: new THREE.Vector3(-1, 4.2, 0) });
    const xs = [];
    let ySum = 0;
    let frames = 0;
    simulate([fish], 30, 1 / 60, [], (time) => {
      if (time < 5) return;
      xs.push(fish.nodes[4].x);
      ySum += fish.nodes[4].y;
      frames += 1;
    });
    const home = fish.steer.homeY;
    // mid zone of a 1..7 tank is 3.16 .. 5.08; hover_grace homes in its lower middle.
    assert.ok(home > 3.16 && home < 5.08);
    close(ySum / frames, home, 0.3);
    assert.ok(Math.min(...xs) < -0.8 && Math.max(...xs) > 0.8, 'it crosses the tank');
  });

  test('squad followers close in on their slots behind the pilot', () => {
    const squad = { key: 'mixed:1,2,3', index: 0, mode: 'CRUISE', cruiseCenter: new THREE.Vector3(0, 4, 0), turnSign: 1, beat: null };
    // The pilot starts on its loop (back side, swimming +x).
    const members = [0, 1, 2].map((i) =>
      makeFish({
        id: i + 1,
        rosterId: `s${i}`,
        schooling: true,
        species: 'tetra',
        length: 0.54,
        aspect: 0.44,
        drawn: false,
        at: new THREE.Vector3(0, 4, -0.5),
      }),
    );
    const slotOf = (i, time) => {
      const pilot = members[0];
      const axis = pilot.forward;
      const side = new THREE.Vector3(-axis.z, 0, axis.x).normalize();
      const row = Math.ceil(i / 2);
      const slot = pilot.nodes[4]
        .clone()
        .addScaledVector(axis, -(0.28 + 0.28 * row + 0.05 * (i % 2)))
        .addScaledVector(side, (i % 2 ? 1 : -1) * (0.24 + 0.1 * (row - 1)));
      slot.y += ((i % 3) - 1) * 0.22 + 0.05 * Math.sin(0.8 * time + 1.9 * i);
      return slot;
    };
    // Followers start off their slots, sideways and above.
    for (const i of [1, 2]) {
      const c = slotOf(i, 0).add(new THREE.Vector3(0, 0.25, 0.5 * (i % 2 ? 1 : -1)));
      lay(members[i], c.addScaledVector(members[i].forward, 4 * members[i].segLength));
    }
    const error = (i, time) => slotOf(i, time).distanceTo(members[i].nodes[4]);
    const before = [error(1, 0), error(2, 0)];
    const dt = 1 / 60;
    let time = 0;
    for (let k = 0; k < 3 * 60; k++) {
      const groups = squadGroups(squad, members, members.map(snapshot));
      members.forEach((f, i) => {
        updateCruise(f, dt, time, groups[i], [], {});
        advance(f, dt);
      });
      time += dt;
    }
    for (const i of [1, 2]) {
      assert.ok(error(i, time) < 0.85 * before[i - 1], `follower ${i}: ${before[i - 1]} -> ${error(i, time)}`);
      const behind = members[i].nodes[4].clone().sub(members[0].nodes[4]).dot(members[0].forward);
      assert.ok(behind < 0, `follower ${i} stays behind the pilot`);
    }
    assert.equal(members[1].steer.locomotion.squad, squad.key);
  });

  test('an escape counts down to coasting; drawn fish never hover', () => {
    const fish = makeFish();
    fish.escapeTimer = 0.56;
    fish.escapeDir.set(-1, 0, 0);
    fish.state = 'C_START';
    simulate([fish], 0.5);
    assert.equal(fish.state, 'C_START');
    simulate([fish], 0.1);
    assert.equal(fish.escapeTimer, 0);
    assert.equal(fish.state, 'COAST');
    simulate([fish], 20);
    assert.equal(fish.counters.hovers, 0);
    assert.ok(fish.counters.pulses > 5);
  });

  test('a squad beat drives the gait only for sheet fish', () => {
    const run = (hasCamera) => {
      // The beat record is never advanced without a camera.
      const squad = {
        key: 'mixed:1,2',
        index: 0,
        mode: 'CRUISE',
        cruiseCenter: new THREE.Vector3(0, 4, 0),
        turnSign: 1,
        beat: { active: true, left: 0.4, duration: 0.5, cycles: 1 },
      };
      const members = [1, 2].map((id) => makeFish({ id, rosterId: `q${id}`, schooling: true, hasCamera, at: new THREE.Vector3(-2 * id, 4, -0.5) }));
      const dt = 1 / 60;
      for (let k = 0; k < 300; k++) {
        const groups = squadGroups(squad, members, members.map(snapshot));
        members.forEach((f, i) => {
          updateCruise(f, dt, k * dt, groups[i], [], {});
          advance(f, dt);
        });
      }
      return members[0];
    };
    const sheet = run(true);
    assert.equal(sheet.state, 'BURST');
    close(sheet.stateElapsed, 0.1, 1e-9);
    const plain = run(false);
    assert.ok(plain.counters.pulses > 2, 'keeps its own burst-and-coast rhythm');
  });

  test('a flinch at the glass backs towards the target without turning', () => {
    const fish = makeFish({ at: new THREE.Vector3(1, 4, 0) });
    const target = new THREE.Vector3(0.8, 4, 0.5);
    fish.navTarget = fish.glassTarget = { kind: 'GLASS', target, heading: new THREE.Vector3(0, 0, 1), flinch: 0.8, frontApproach: true };
    const yaw = fish.yaw;
    updateCruise(fish, 1 / 60, 0, soloGroup(fish), [], {});
    close(fish.yaw, yaw, 1e-12);
    const toTarget = target.clone().sub(fish.head).normalize();
    close(fish.velocity.clone().normalize().dot(toTarget), 1, 1e-9);
    assert.ok(fish.velocity.length() <= 2.5 * fish.length + 1e-9);
  });

  test('speed settles between the sheet floor and the burst cap', () => {
    const fish = makeFish();
    let lo = Infinity;
    let hi = 0;
    simulate([fish], 10, 1 / 60, [], (t) => {
      if (t < 2) return;
      lo = Math.min(lo, fish.speed);
      hi = Math.max(hi, fish.speed);
    });
    assert.ok(lo >= 0.3 - 1e-6, `slowest ${lo}`);
    assert.ok(hi <= fish.preset.burstSpeed, `fastest ${hi}`);
    assert.ok(hi > lo + 0.05, 'burst and coast vary the speed');
  });
});
