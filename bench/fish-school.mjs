// Benchmark: cost of one school update (steering, pose tests, fall-backs,
// sheets, bubbles) for growing schools in the mini tank, with and without
// decor obstacles. Pure simulation in node; no drawing.
//   node bench/fish-school.mjs [frames per row]
import * as THREE from 'three';
import { HybridFishSystem } from '../web/fish-lab/spine-fish-system.js';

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

function camera() {
  const c = new THREE.PerspectiveCamera(25, 0.66, 0.08, 95);
  c.position.set(5.8, 6.8, 23.2);
  c.lookAt(0.05, 4.42, 0);
  c.updateMatrixWorld();
  return c;
}

function build(n, decor) {
  const bounds = { minX: -2.12, maxX: 2.12, minY: 0.98, maxY: 7.74, minZ: -2.12, maxZ: 2.12 };
  const school = new HybridFishSystem({ bounds, camera: camera() });
  school.setObstacles(decor ? DECOR : []);
  for (let i = 0; i < n; i++) {
    const small = i % 3 !== 2;
    school.addFish(small ? 'tetra' : 'betta', {
      texture: new THREE.Texture(),
      drawn: true,
      schooling: small,
      scale: small ? 0.38 : 0.78,
      rarity: small ? 'common' : 'rare',
      speciesId: small ? 'drawn-small' : 'drawn-medium',
      rosterId: `bench-${i}`,
      position: new THREE.Vector3(((i % 3) - 1) * 0.57, small ? 0.93 + 0.15 * (i % 3) : 3.18 + 0.3 * (i % 3), small ? 0.65 : ((i % 5) - 2) * 0.28),
      yaw: small || i % 2 === 0 ? 0 : Math.PI,
      preferredDepth: small ? 0.65 : ((i % 5) - 2) * 0.28,
    });
  }
  return school;
}

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];

const rows = [];
for (const decor of [false, true]) {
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
      decor: decor ? 'yes' : 'no',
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
