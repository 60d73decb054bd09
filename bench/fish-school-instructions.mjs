// Benchmark: instructions per school update (50 fish by default) under
// cachegrind, per decor layout, for this checkout and optionally another
// one (a module root with web/ and tests/support/) in the same run. Each
// figure is the difference between a short and a long run of the same
// school, so start-up and warm-up cancel out; the warm-up is long (300
// frames) so that the code is compiled in its last tier before either run ends.
//   node bench/fish-school-instructions.mjs [decor: none,boxes,scape] [--fish=50] [--frames=50,250] [--against=<root>] [--jobs=4]
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { benchArgs } from './support/args.mjs';

const { flags, args } = benchArgs();
const here = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const runner = path.join(here, 'bench/support/school-run.mjs');
const layouts = (args[0] ?? 'none,boxes,scape').split(',');
const fish = Number(flags.fish ?? 50);
const [short, long] = (flags.frames ?? '50,250').split(',').map(Number);
const jobs = Number(flags.jobs ?? 4);
const roots = [['this', here], ...(flags.against ? [['other', path.resolve(flags.against)]] : [])];
// One thread, collections and compiles in a fixed order: the same run counts
// the same instructions every time, and the two runs differ only by frames.
const NODE_FLAGS = ['--predictable', '--expose-gc'];
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'school-cg-'));

// Total instructions of one run of `frames` updates.
function count(root, decor, frames) {
  const out = path.join(dir, `${path.basename(root)}-${decor}-${frames}-${Math.random().toString(36).slice(2)}.out`);
  return new Promise((resolve, reject) => {
    const child = spawn(
      'valgrind',
      [
        '--tool=cachegrind',
        '--cache-sim=no',
        `--cachegrind-out-file=${out}`,
        process.execPath,
        ...NODE_FLAGS,
        runner,
        root,
        decor,
        String(fish),
        String(frames),
      ],
      {
        stdio: ['ignore', 'ignore', 'pipe'],
      },
    );
    let err = '';
    child.stderr.on('data', (d) => (err += d));
    child.on('close', (code) => {
      const m = /I\s+refs:\s+([\d,]+)/.exec(err);
      if (code !== 0 || !m) reject(new Error(`cachegrind failed (${code}): ${err.slice(-400)}`));
      else resolve(Number(m[1].replaceAll(',', '')));
    });
  });
}

const tasks = [];
for (const decor of layouts) for (const [name, root] of roots) for (const frames of [short, long]) tasks.push({ decor, name, root, frames });
const load0 = os.loadavg()[0];
let next = 0;
async function worker() {
  while (next < tasks.length) {
    const t = tasks[next++];
    t.ir = await count(t.root, t.decor, t.frames);
  }
}
await Promise.all(Array.from({ length: jobs }, worker));
fs.rmSync(dir, { recursive: true, force: true });

console.log(`instructions per school update, ${fish} fish, (I refs at ${long} − at ${short} frames) / ${long - short}; load ${load0.toFixed(1)}`);
for (const [name, root] of roots) console.log(`${name}: ${root}`);
console.log('decor  modules  M instructions/update');
for (const decor of layouts) {
  for (const [name] of roots) {
    const [a, b] = [short, long].map((f) => tasks.find((t) => t.decor === decor && t.name === name && t.frames === f).ir);
    console.log(`${decor.padEnd(5)}  ${name.padEnd(7)}  ${((b - a) / (long - short) / 1e6).toFixed(2).padStart(8)}`);
  }
}
