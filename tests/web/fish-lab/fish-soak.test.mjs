// A long seeded swim: twenty fish, a moving and resting pointer, escapes
// and decor that changes now and then, starting with the starting scape's
// solid cells. No fish may ever leave the swim bounds, take a non-finite
// position or hold a pose that cuts the decor; the fish visit the decor,
// squads circling and pecking at it together and lone fish circling it.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import * as THREE from 'three';
import { random } from '../../../web/art.js';
import { poseIsSafe } from '../../../web/fish-lab/ecology.js';
import { defaultScapeObstacles } from '../../support/default-scape.mjs';
import { drawnSchool } from '../../support/drawn-school.mjs';
import { decorBox, rockAndDriftwood } from '../../support/plain-decor.mjs';

const FRAMES = 10_000;
const FISH = 20;
// The pose test bounds the body as drawn (the spine plus its wave), so a
// bare spine node may sit a little past a wall while the body is inside.
const NODE_SLACK = 0.05;

// Four decor layouts: the starting scape as the decor scene builds it, rocks
// and driftwood with cells, a tall stone and a foliage tuft (no cells, so no
// obstacle for the fish).
const LAYOUTS = [
  await defaultScapeObstacles(),
  rockAndDriftwood(),
  [
    { id: 'lantern', kind: 'stone_lantern', box: decorBox([-0.4, 0.4, -0.4], [0.4, 4.6, 0.4]), detail: null, gap: null, foliage: false },
    { id: 'tuft', kind: 'vallisneria_tuft', box: decorBox([1.0, 0.4, -1.0], [1.8, 5.0, 0.0]), detail: null, gap: null, foliage: true },
    { id: 'pebbles', kind: 'river_pebbles', box: decorBox([-2.0, 0.4, 0.8], [-0.6, 1.3, 1.9]), detail: null, gap: null, foliage: false },
  ],
  [],
];

test(`${FISH} fish for ${FRAMES} frames stay inside, finite and clear of the decor`, { timeout: 120_000 }, () => {
  const school = drawnSchool(FISH, { obstacles: LAYOUTS[0], rosterPrefix: 'soak' });
  const bounds = school.bounds;
  const rng = random(4242);
  const problems = [];
  const note = (frame, fish, what) => {
    if (problems.length < 10) problems.push(`frame ${frame}, fish ${fish.id}: ${what}`);
  };
  let layout = 0;
  let pointer = null;
  let escapes = 0;
  // Squads are rebuilt with every decor change: keep each one seen.
  const squads = new Set();
  for (let frame = 0; frame < FRAMES; frame++) {
    // The pointer sweeps for a while, rests, then leaves.
    const phase = frame % 900;
    if (phase < 240) {
      pointer = [Math.sin(frame * 0.031) * 0.8, Math.cos(frame * 0.023) * 0.7];
      school.setPointer(...pointer);
    } else if (phase < 700 && pointer) school.setPointer(...pointer);
    else if (pointer) {
      school.clearPointer();
      pointer = null;
    }
    if (frame % 613 === 200) {
      const f = school.fish[Math.floor(rng() * school.fish.length)];
      escapes += school.triggerCStart(f.head.clone().add(new THREE.Vector3(rng() - 0.5, rng() - 0.5, rng() - 0.5)), 1.6);
    }
    if (frame % 2_500 === 1_249) school.triggerCStart(null);
    if (frame % 3_300 === 3_299) school.setObstacles(LAYOUTS[(layout = (layout + 1) % LAYOUTS.length)]);

    school.update(1 / 60 + (rng() - 0.5) * 0.004, null);
    for (const q of school.school.squads.values()) squads.add(q);

    const solid = school.school.solid;
    for (const f of school.fish) {
      for (const n of f.nodes) {
        if (!Number.isFinite(n.x) || !Number.isFinite(n.y) || !Number.isFinite(n.z)) note(frame, f, 'non-finite node');
        else if (
          n.x < bounds.minX - NODE_SLACK ||
          n.x > bounds.maxX + NODE_SLACK ||
          n.y < bounds.minY - NODE_SLACK ||
          n.y > bounds.maxY + NODE_SLACK ||
          n.z < bounds.minZ - NODE_SLACK ||
          n.z > bounds.maxZ + NODE_SLACK
        ) {
          note(frame, f, `node outside the bounds at ${n.toArray().map((v) => v.toFixed(3))}`);
        }
      }
      if (!poseIsSafe(f, solid, false)) note(frame, f, 'pose cuts the glass or the decor');
    }
  }
  assert.deepEqual(problems, []);
  assert.ok(escapes > 0, 'escapes happened');
  const squadOrbits = [...squads].reduce((n, q) => n + (q.orbitCount ?? 0), 0);
  const groupPecks = [...squads].reduce((n, q) => n + (q.peckCount ?? 0), 0);
  const soloOrbits = school.fish.reduce((n, f) => n + (f.decorState?.stats.ORBIT ?? 0), 0);
  assert.ok(squadOrbits > 0 && groupPecks > 0 && soloOrbits > 0, `squad orbits ${squadOrbits}, group pecks ${groupPecks}, lone orbits ${soloOrbits}`);
  const frames = school.fish.reduce((n, f) => n + f.counters.totalFrames, 0);
  assert.equal(frames, FISH * FRAMES);
  school.dispose();
});
