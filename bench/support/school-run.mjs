// Runs a given number of school updates of 50 fish (after the warm-up) with
// one decor layout, for a process-level counter such as cachegrind: the
// difference between two runs of different lengths is the cost per update.
//   node bench/support/school-run.mjs <root> <none|boxes|scape> <fish> <frames> [warm-up frames]
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { plainDecor } from '../../tests/support/plain-decor.mjs';

const [root, decor, fish, frames, warmup = '300'] = process.argv.slice(2);
const load = (file) => import(pathToFileURL(path.join(path.resolve(root), file)).href);
const { drawnSchool } = await load('tests/support/drawn-school.mjs');
const obstacles = decor === 'scape' ? await (await load('tests/support/default-scape.mjs')).defaultScapeObstacles() : decor === 'boxes' ? plainDecor() : [];
const school = drawnSchool(Number(fish), { obstacles, rosterPrefix: 'bench' });
for (let i = 0; i < Number(warmup); i++) school.update(1 / 60);
// Both runs start the counted frames from the same collected heap.
globalThis.gc?.();
for (let i = 0; i < Number(frames); i++) {
  if (i % 240 === 120) school.triggerCStart(null);
  school.update(1 / 60);
}
school.dispose();
