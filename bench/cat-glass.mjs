// Benchmark: the cost of starting one cat-glass bout (choosing the fish and
// their glass points) at the cat corner, 20 fish over the starting scape,
// for a cat on the right and at the front-right. The fish swim on between
// starts so each start sees another school. Goal: under 4 ms, so a start
// never costs a 60 fps frame. Pure simulation in node; no drawing.
//   node --expose-gc bench/cat-glass.mjs [starts per side]
import { createCatGlass } from '../web/fish-lab/cat-glass.js';
import { catCornerView } from '../tests/support/cat-corner.mjs';
import { defaultScapeObstacles } from '../tests/support/default-scape.mjs';
import { drawnSchool } from '../tests/support/drawn-school.mjs';

const starts = Number(process.argv[2] ?? 200);
const FISH = 20;
const RECTS = { right: [0.86, 0.59, 0.36, 0.4], 'front-right': [0.82, 0.81, 0.36, 0.19] };

const scape = await defaultScapeObstacles();
const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];

const rows = [];
for (const side of Object.keys(RECTS)) {
  const school = drawnSchool(FISH, { obstacles: scape, rosterPrefix: 'bench' });
  for (let i = 0; i < 60; i++) school.update(1 / 60);
  let t = 1_700_000_000_000;
  let seed = 1;
  const random = () => ((seed = (seed * 16807) % 2147483647) - 1) / 2147483646;
  const cg = createCatGlass({ school, ...catCornerView(school.bounds), now: () => t, random });
  const times = [];
  const cpu = [];
  let missed = 0;
  for (let n = 0; n < starts + 10; n++) {
    cg.setAttached(true);
    cg.receive({ ts: t, catSide: side, catRect: RECTS[side], devSandbox: false, catEvent: null });
    // The school's own garbage is collected first, so a pause it owes does
    // not land on the start (run with --expose-gc).
    globalThis.gc?.();
    const c0 = process.cpuUsage();
    const t0 = performance.now();
    cg.step(1 / 60);
    const took = performance.now() - t0;
    const c1 = process.cpuUsage(c0);
    if (cg.report().state !== 'approach') missed++;
    else if (n >= 10) {
      times.push(took);
      cpu.push((c1.user + c1.system) / 1000);
    }
    cg.setAttached(false);
    for (let i = 0; i < 7; i++) {
      t += 1000 / 60;
      school.update(1 / 60);
    }
  }
  times.sort((a, b) => a - b);
  cpu.sort((a, b) => a - b);
  rows.push({
    side,
    fish: FISH,
    starts: times.length,
    noBout: missed,
    median: quantile(times, 0.5),
    p95: quantile(times, 0.95),
    cpuMedian: quantile(cpu, 0.5),
    cpuP95: quantile(cpu, 0.95),
  });
  school.dispose();
}

// Wall time, and the process's CPU time, which a busy machine's other
// work does not inflate.
const ms = (x) => x.toFixed(3).padStart(7);
console.log('cat glass: one bout start at the cat corner, starting scape (ms)');
console.log('side          fish  starts  no bout   median      p95  cpu median  cpu p95');
for (const r of rows) {
  console.log(
    `${r.side.padEnd(12)}  ${String(r.fish).padStart(4)}  ${String(r.starts).padStart(6)}  ${String(r.noBout).padStart(7)}  ${ms(r.median)}  ${ms(r.p95)}     ${ms(r.cpuMedian)}  ${ms(r.cpuP95)}`,
  );
}
