// Benchmark: cost of one school update (steering, decor visits, pose tests,
// fall-backs, sheets, bubbles) for growing schools in the mini tank: without
// decor, with three plain boxes, and with the starting scape's solid cells.
// Pure simulation in node; no drawing.
//   node bench/fish-school.mjs [frames per row] [decor: none,boxes,scape] [--fish=1,5,50] [--against=<root>]
// --against runs a second copy of the modules (another checkout's root, with
// web/ and tests/support/) row by row beside this one, in the same process.
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { plainDecor } from '../tests/support/plain-decor.mjs';
import { benchArgs } from './support/args.mjs';

const { flags, args } = benchArgs();
const frames = Number(args[0] ?? 400);
const warmup = 60;
const counts = (flags.fish ?? '1,5,10,20,50,100').split(',').map(Number);
const here = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const roots = [['this', here], ...(flags.against ? [['other', path.resolve(flags.against)]] : [])];

const load = (root, file) => import(pathToFileURL(path.join(root, file)).href);
const schools = [];
for (const [name, root] of roots) schools.push({ name, drawnSchool: (await load(root, 'tests/support/drawn-school.mjs')).drawnSchool });
const scape = await (await load(here, 'tests/support/default-scape.mjs')).defaultScapeObstacles();
const LAYOUTS = { none: () => [], boxes: plainDecor, scape: () => scape };
const chosen = (args[1] ?? 'none,boxes,scape').split(',').filter((k) => Object.hasOwn(LAYOUTS, k));

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];

function measure(drawnSchool, n, decor) {
  const school = drawnSchool(n, { obstacles: LAYOUTS[decor](), rosterPrefix: 'bench' });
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
  school.dispose();
  return { median: quantile(times, 0.5), p95: quantile(times, 0.95), poseTests: (metrics.poseTests - tests0) / frames };
}

const rows = [];
const load0 = os.loadavg()[0];
for (const decor of chosen) {
  for (const n of counts) {
    for (const s of schools) rows.push({ fish: n, decor, modules: s.name, ...measure(s.drawnSchool, n, decor) });
  }
}

console.log(`fish school update, ${frames} frames per row (after ${warmup} warm-up frames); load ${load0.toFixed(1)} → ${os.loadavg()[0].toFixed(1)}`);
if (flags.against) console.log(`this: ${here}\nother: ${path.resolve(flags.against)}`);
console.log('fish  decor  modules  median ms  p95 ms  pose tests/frame');
for (const r of rows) {
  console.log(
    `${String(r.fish).padStart(4)}  ${r.decor.padEnd(5)}  ${r.modules.padEnd(7)}  ${r.median.toFixed(3).padStart(9)}  ${r.p95.toFixed(3).padStart(6)}  ${r.poseTests.toFixed(1).padStart(16)}`,
  );
}
