// Runs a given number of school updates of 50 fish (after the warm-up) with
// one decor layout, for a process-level counter such as cachegrind: the
// difference between two runs of different lengths is the cost per update.
//   node bench/support/school-run.mjs <root> <none|boxes|scape> <fish> <frames> [warm-up frames]
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import * as THREE from 'three';

const [root, decor, fish, frames, warmup = '300'] = process.argv.slice(2);
const load = (file) => import(pathToFileURL(path.join(path.resolve(root), file)).href);
const { drawnSchool } = await load('tests/support/drawn-school.mjs');
const box = (a, b) => new THREE.Box3(new THREE.Vector3(...a), new THREE.Vector3(...b));
const boxes = () => [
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
const obstacles = decor === 'scape' ? await (await load('tests/support/default-scape.mjs')).defaultScapeObstacles() : decor === 'boxes' ? boxes() : [];
const school = drawnSchool(Number(fish), { obstacles, rosterPrefix: 'bench' });
for (let i = 0; i < Number(warmup); i++) school.update(1 / 60);
// Both runs start the counted frames from the same collected heap.
globalThis.gc?.();
for (let i = 0; i < Number(frames); i++) {
  if (i % 240 === 120) school.triggerCStart(null);
  school.update(1 / 60);
}
school.dispose();
