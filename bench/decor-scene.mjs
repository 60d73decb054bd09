// Benchmark: the decor scene in node with the embedded models read from
// disk. `set` of the studio's starting scape: the first one of a fresh
// scene (procedural parts and their material maps built, scanned kinds
// still loading), then with every object turned (each box and its cells
// rebuilt) and with every object moved (boxes and cells translated); and
// `update` per frame.
//   node bench/decor-scene.mjs [rounds]
import * as THREE from 'three';
import { ground } from '../web/art.js';
import { createDecorScene } from '../web/decor-3d.js';
import { sharedUniforms } from '../web/shaders.js';
import { DEFAULT_SCAPE, diskModelLoader } from '../tests/support/decor-models.mjs';

const rounds = Number(process.argv[2] ?? 40);
const loadModel = diskModelLoader();

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const time = (fn) => {
  const t = performance.now();
  fn();
  return performance.now() - t;
};

const turned = (k) => DEFAULT_SCAPE.map((it) => ({ ...it, pose: { ...it.pose, yaw: it.pose.yaw + 0.01 * k } }));
const moved = (list, k) => list.map((it) => ({ ...it, pose: { ...it.pose, x: it.pose.x + 0.002 * ((k % 10) + 1) } }));

const decor = createDecorScene(new THREE.Scene(), sharedUniforms(), ground, () => {}, { translationCache: true, loadModel });
const first = time(() => decor.set(DEFAULT_SCAPE));
await decor.whenReady();
const cells = decor.inspect().reduce((n, o) => n + o.cells, 0);
const rebuild = [];
const move = [];
for (let k = 0; k < rounds; k++) {
  const list = turned(k + 1);
  rebuild.push(time(() => decor.set(list)));
  move.push(time(() => decor.set(moved(list, k))));
}
const frames = [];
for (let k = 0; k < 600; k++) frames.push(time(() => decor.update(1 / 60, 'night')));
// The first set of a fresh scene builds the procedural parts and their material maps.
const sources = decor.inspect().map((o) => `${o.kind}:${o.source}`);

console.log(`decor scene: the starting scape (${DEFAULT_SCAPE.length} objects, ${cells} solid cells)`);
console.log(`  ${sources.join(' ')}`);
console.log('step                                  median ms');
console.log(`set, first in a fresh scene (loading)  ${first.toFixed(2).padStart(9)}`);
console.log(`set, all scanned, every object turned  ${median(rebuild).toFixed(2).padStart(9)}`);
console.log(`set, every object moved (translated)   ${median(move).toFixed(3).padStart(9)}`);
console.log(`update, per frame                      ${median(frames).toFixed(3).padStart(9)}`);
