// The pose test's cheap segment check may only ever say "clear" where the
// exact test on the drawn rows says so too: the segment boxes hold every row
// of the body, and a pose they clear is one the exact test clears. Poses of
// swimming fish, moved across the glass and the edges and corners of boxes
// in fine steps, and broken ones.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import * as THREE from 'three';
import { random } from '../../../../web/art.js';
import { bodyBounds, makeRows, ribbonPose } from '../../../../web/fish-lab/ecology/body.js';
import { indexBoxes } from '../../../../web/fish-lab/ecology/box-index.js';
import { clearBySegments, exactTest } from '../../../../web/fish-lab/ecology/clearance.js';
import { drawnSchool } from '../../../support/drawn-school.mjs';

const box = (a, b) => new THREE.Box3(new THREE.Vector3(...a), new THREE.Vector3(...b));
const BOXES = [box([-1.6, 0.4, -1.2], [-0.4, 2.2, 0.2]), box([0.3, 0.4, -0.5], [1.0, 1.6, 0.9]), box([-0.3, 3.0, 1.0], [0.3, 4.2, 1.6])];
const indexed = [...BOXES];
indexBoxes(indexed);

// Fish of both sizes in many phases of their swim: the beat, the bends and
// the escapes.
function swimmers() {
  const school = drawnSchool(6, { rosterPrefix: 'clear' });
  const poses = [];
  for (let frame = 0; frame < 240; frame++) {
    if (frame === 100) school.triggerCStart(null);
    school.update(1 / 60);
    if (frame % 20 === 19) for (const f of school.fish) poses.push(f);
  }
  return { school, poses };
}

function moveTo(fish, saved, target) {
  const shift = new THREE.Vector3().subVectors(target, saved[4]);
  saved.forEach((p, k) => fish.nodes[k].copy(p).add(shift));
  fish.head.copy(fish.nodes[0]);
}

// Places where the exact answer flips: the glass, and each box's faces,
// edges and corners, crossed in steps of two hundredths with a jitter of a millionth.
function targets(fish, rng) {
  const b = fish.bounds;
  const out = [];
  const reachX = 0.5 * fish.length;
  for (let q = 0; q < 14; q++) {
    const base = BOXES[q % BOXES.length];
    const corner = new THREE.Vector3(rng() < 0.5 ? base.min.x : base.max.x, rng() < 0.5 ? base.min.y : base.max.y, rng() < 0.5 ? base.min.z : base.max.z);
    const dir = new THREE.Vector3(rng() - 0.5, rng() - 0.5, rng() - 0.5).normalize();
    for (let s = -0.4; s <= 0.9; s += 0.02) out.push(corner.clone().addScaledVector(dir, s + rng() * 1e-6));
  }
  for (const [axis, lo, hi] of [
    ['x', b.minX, b.maxX],
    ['y', b.minY, b.maxY],
    ['z', b.minZ, b.maxZ],
  ]) {
    for (let s = 0; s <= 0.9; s += 0.02) {
      for (const edge of [lo + reachX * 0.2 + s * 0.5, hi - reachX * 0.2 - s * 0.5]) {
        const p = new THREE.Vector3(rng() * 2 - 1, 1.5 + rng() * 5, rng() * 2 - 1);
        p[axis] = edge + (rng() - 0.5) * 1e-6;
        out.push(p);
      }
    }
  }
  return out;
}

const segBoxes = new Float64Array(6 * 16);

test('the segment boxes hold every row point of the drawn body', () => {
  const { school, poses } = swimmers();
  const rng = random(31);
  let rowsChecked = 0;
  for (const fish of poses.filter((_, i) => i % 9 === 0)) {
    const saved = fish.nodes.map((n) => n.clone());
    for (const target of targets(fish, rng).filter((_, i) => i % 5 === 0)) {
      moveTo(fish, saved, target);
      const rows = makeRows();
      const n = bodyBounds(fish, rows, segBoxes);
      assert.equal(n, fish.nodes.length - 1);
      ribbonPose(fish, rows);
      rows.forEach((row, r) => {
        const u = (r / (rows.length - 1)) * n;
        const k = Math.min(Math.floor(u), n - 1);
        for (const p of [row.center, row.top, row.bottom]) {
          ['x', 'y', 'z'].forEach((a, i) => {
            if (!(p[a] > segBoxes[6 * k + 2 * i] && p[a] < segBoxes[6 * k + 2 * i + 1])) assert.fail(`row ${r} ${a} ${p[a]} outside segment ${k}`);
          });
        }
        rowsChecked++;
      });
    }
    saved.forEach((p, k) => fish.nodes[k].copy(p));
  }
  assert.ok(rowsChecked > 10_000);
  school.dispose();
});

test('a pose the segment check clears, the exact test clears, near the glass and every edge of a box', () => {
  const { school, poses } = swimmers();
  const rng = random(97);
  const seen = { cleared: 0, exactOnly: 0, unsafe: 0 };
  for (const fish of poses.filter((_, i) => i % 14 === 0)) {
    const saved = fish.nodes.map((n) => n.clone());
    for (const target of targets(fish, rng)) {
      moveTo(fish, saved, target);
      for (const [list, lateral, vertical] of [
        [BOXES, 0.25, 0.1],
        [indexed, 0.004, 0.004],
        [[], 0.035, 0.025],
      ]) {
        const cleared = clearBySegments(fish, makeRows(), list, lateral, vertical);
        const exact = exactTest(fish, makeRows(), list, lateral, vertical);
        if (cleared) assert.ok(exact, `cleared but cut at ${target.toArray()} (${lateral})`);
        seen[cleared ? 'cleared' : exact ? 'exactOnly' : 'unsafe'] += 1;
      }
    }
    saved.forEach((p, k) => fish.nodes[k].copy(p));
  }
  // Every kind of answer came up many times, so the check above has teeth.
  for (const [kind, count] of Object.entries(seen)) assert.ok(count > 200, `${kind}: ${count}`);
  school.dispose();
});

test('broken or far-out bodies are never cleared by the segment check', () => {
  const { school, poses } = swimmers();
  const fish = poses[poses.length - 1];
  const cases = [
    ['a NaN up vector', (f) => f.ups[3].set(NaN, 1, 0)],
    ['an infinite up vector', (f) => f.ups[5].set(0, Infinity, 0)],
    ['a huge up vector', (f) => f.ups[2].set(0, 1e300, 1e300)],
    ['a NaN node', (f) => f.nodes[6].setY(NaN)],
    ['a node far out', (f) => f.nodes[8].setX(1e7)],
    ['a NaN beat', (f) => (f.visualPhase = f.tailPhase = NaN)],
    ['a NaN thrust', (f) => (f.visualThrust = f.thrust = NaN)],
  ];
  const rows = makeRows();
  // In open water, clear of the glass: the segment check clears it.
  moveTo(
    fish,
    fish.nodes.map((n) => n.clone()),
    new THREE.Vector3(0, 4.4, 0),
  );
  for (const [name, spoil] of cases) {
    const nodes = fish.nodes.map((n) => n.clone());
    const ups = fish.ups.map((n) => n.clone());
    const beat = [fish.visualPhase, fish.tailPhase, fish.visualThrust, fish.thrust];
    assert.equal(clearBySegments(fish, rows, [], 0.2, 0.1), true, 'the unspoilt pose');
    spoil(fish);
    assert.equal(clearBySegments(fish, rows, [], 0.2, 0.1), false, name);
    nodes.forEach((p, k) => fish.nodes[k].copy(p));
    ups.forEach((p, k) => fish.ups[k].copy(p));
    [fish.visualPhase, fish.tailPhase, fish.visualThrust, fish.thrust] = beat;
  }
  school.dispose();
});
