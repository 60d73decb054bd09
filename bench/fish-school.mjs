// Benchmark: cost of one school update (steering, decor visits, pose tests,
// fall-backs, sheets, bubbles) for growing schools in the mini tank: without
// decor, with three plain boxes, and with the starting scape's solid cells.
// Pure simulation in node; no drawing.
//   node bench/fish-school.mjs [frames per row] [decor: none,boxes,scape]
import * as THREE from 'three';
import { defaultScapeObstacles } from '../tests/support/default-scape.mjs';
import { drawnSchool } from '../tests/support/drawn-school.mjs';

const frames = Number(process.argv[2] ?? 400);
const warmup = 60;
const counts = [1, 5, 10, 20, 50, 100];
const box = (a, b) => new THREE.Box3(new THREE.Vector3(...a), new THREE.Vector3(...b));
const DECOR = [
  { id: 'rock', kind: 'seiryu_rock_s', box: box([-1.6, 0.4, -1.2], [-0.4, 2.2, 0.2]), detail: null, gap: null, foliage: false },
  {
    id: 'wood',
    kind: 'azalea_driftwood',
    box: box([0.3, 0.4, -0.5], [1.9, 3.4, 0.9]),
    detail: [box([0.3, 0.4, -0.5], [1.0, 1.6, 0.9]), box([0.9, 1.4, -0.2], [1.9, 3.4, 0.5])],
    gap: null,
    foliage: false,
  },
  { id: 'lantern', kind: 'stone_lantern', box: box([-0.3, 0.4, 1.0], [0.3, 4.2, 1.6]), detail: null, gap: null, foliage: false },
];

const scape = await defaultScapeObstacles();
const LAYOUTS = { none: () => [], boxes: () => DECOR, scape: () => scape };
const chosen = (process.argv[3] ?? 'none,boxes,scape').split(',').filter((k) => Object.hasOwn(LAYOUTS, k));

const build = (n, decor) => drawnSchool(n, { obstacles: LAYOUTS[decor](), rosterPrefix: 'bench' });

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];

const rows = [];
for (const decor of chosen) {
  for (const n of counts) {
    const school = build(n, decor);
    for (let i = 0; i < warmup; i++) school.update(1 / 60);
    const times = [];
    const metrics = school.school.metrics;
    const tests0 = metrics.poseTests;
    for (let i = 0; i < frames; i++) {
      if (i % 240 === 120) school.triggerCStart(null);
      const t0 = performance.now();
      school.update(1 / 60);
      times.push(performance.now() - t0);
    }
    times.sort((a, b) => a - b);
    rows.push({
      fish: n,
      decor,
      median: quantile(times, 0.5),
      p95: quantile(times, 0.95),
      poseTests: (metrics.poseTests - tests0) / frames,
    });
    school.dispose();
  }
}

console.log(`fish school update, ${frames} frames per row (after ${warmup} warm-up frames)`);
console.log('fish  decor  median ms  p95 ms  pose tests/frame');
for (const r of rows) {
  console.log(
    `${String(r.fish).padStart(4)}  ${r.decor.padEnd(5)}  ${r.median.toFixed(3).padStart(9)}  ${r.p95.toFixed(3).padStart(6)}  ${r.poseTests.toFixed(1).padStart(16)}`,
  );
}
