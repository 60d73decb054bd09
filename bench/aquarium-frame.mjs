// Benchmark: frame cost and renderer figures of the tank scene per tier, in
// headless Chromium with WebGL through llvmpipe at a small fixed
// viewport. Software rendering: the figures compare tiers and changes, they
// say nothing about frame rates on a real GPU. Then the main thread's time
// and garbage per frame apart from drawing (school, decor motion, food, ink
// effects, uniforms, water and the rest of the frame outside the
// renderer's render calls; the garbage collector; the page outside the
// frame) in the mini tank with 50 drawn fish and the starting scape, from a
// CPU profile and a sampling heap profile of the page, beside a reference
// of the same run: a bare page whose animation frames do nothing. That part
// does not depend on the GPU. --base=<build folder> measures that build's
// program too, alternating with this one (--rounds=N times);
// --frame-only skips the tiers.
//   node bench/aquarium-frame.mjs [seconds per tier] [--base=DIR] [--rounds=N] [--frame-only]
import { DEFAULT_SCAPE } from '../tests/support/decor-models.mjs';
import { readFileSync } from 'node:fs';
import { launchBrowser, openAquariumPage, startHost } from '../tests/support/harness.mjs';
import { PARTS, cpuTotals, heapTotals, perFrame } from './support/frame-parts.mjs';

const seconds = Number(process.argv.slice(2).find((a) => !a.startsWith('--')) ?? 4);
const viewport = { width: 320, height: 480 };
const rows = [
  ['mini', 'tier=mini'],
  ['mini cat corner', 'tier=mini&attached=1'],
  ['large', 'tier=large'],
  ['wallpaper', 'tier=wallpaper'],
  ['immersive', 'tier=wallpaper&view=immersive'],
];

const SCHOOL = 50;
// The school's profile runs for at least this many frames, within a time limit (s).
const PROFILE_FRAMES = 30;
const PROFILE_LIMIT = 120;

// The page's work per frame over a window that lasts at least `seconds` and
// PROFILE_FRAMES frames (a few frames say little: software drawing on a busy
// machine may give only a handful in the tiers' time), within PROFILE_LIMIT.
async function overFrames(page, frames) {
  const first = await frames();
  const started = Date.now();
  for (;;) {
    await new Promise((done) => setTimeout(done, 1000));
    const spent = (Date.now() - started) / 1000;
    if ((spent >= seconds && (await frames()) - first >= PROFILE_FRAMES) || spent >= PROFILE_LIMIT) break;
  }
  return async () => (await frames()) - first;
}

// One CPU profile and then one sampling heap profile (every allocation,
// collected or not) of the page, each over its own window of frames.
async function profilePage(page, frames) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
  await cdp.send('Profiler.start');
  let seen = await overFrames(page, frames);
  const { profile } = await cdp.send('Profiler.stop');
  const cpu = perFrame(cpuTotals(profile), await seen());
  await cdp.send('HeapProfiler.enable');
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.send('HeapProfiler.startSampling', {
    samplingInterval: 1024,
    includeObjectsCollectedByMajorGC: true,
    includeObjectsCollectedByMinorGC: true,
  });
  seen = await overFrames(page, frames);
  const heap = await cdp.send('HeapProfiler.stopSampling');
  const bytes = perFrame(heapTotals(heap.profile), await seen());
  await cdp.detach();
  return { cpu, bytes };
}

// The reference of the same run: a bare page whose animation frames do
// nothing, profiled the same way, and a fixed loop of arithmetic timed in
// it (how fast this machine's core is at the time).
async function referenceLoop(browser) {
  const page = await browser.newPage({ viewport });
  try {
    await page.goto('about:blank');
    await page.evaluate(() => {
      window.benchFrames = 0;
      const tick = () => {
        window.benchFrames++;
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
    const r = await profilePage(page, () => page.evaluate(() => window.benchFrames));
    const fixed = await page.evaluate(() => {
      const t0 = performance.now();
      let x = 0;
      for (let i = 0; i < 2e7; i++) x = (x * 1.000001 + i) % 1e6;
      return { ms: performance.now() - t0, x };
    });
    return { ...r, fixedMs: fixed.ms };
  } finally {
    await page.close();
  }
}

// The mini tank's main-thread work per frame with a full school and the
// starting scape.
async function frameWork(browser, host) {
  const page = await openAquariumPage(browser, host, 'tier=mini', viewport);
  try {
    const setup = await page.evaluate(
      async ([count, scape]) => {
        const check = window.aquariumCheck;
        const { drawnRecord } = await import('/dev/drawn-records.js');
        const records = Array.from({ length: count }, (_, i) => drawnRecord({ id: `bench-${i}`, size: i % 3 === 2 ? 'medium' : 'small' }));
        await check.tank.setDrawFish(records);
        check.tank.setDecor(scape, null);
        await check.tank.whenDecorReady();
        // Past the first frames of the new fish and decor.
        await check.waitFrames(60);
        const s = check.inspect();
        return { fish: s.fish.count, obstacles: s.decorScene.obstacles };
      },
      [SCHOOL, DEFAULT_SCAPE],
    );
    const r = await profilePage(page, () => page.evaluate(() => window.aquariumCheck.frames()));
    return { ...setup, ...r };
  } finally {
    await page.close();
  }
}

const loadNow = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

// Columns of the main-thread table: the reference, then the baseline build
// (when given) and this one, alternating round by round so both see the
// same load.
async function mainThreadColumns(browser, hosts) {
  const columns = [];
  for (let round = 1; round <= rounds; round++) {
    const tag = rounds > 1 ? ` r${round}` : '';
    columns.push({ name: `reference${tag}`, load: loadNow(), ...(await referenceLoop(browser)) });
    for (const [name, host] of hosts) columns.push({ name: `${name}${tag}`, load: loadNow(), ...(await frameWork(browser, host)) });
  }
  return columns;
}

const fmt = (v, digits) => (v === undefined ? '' : v.toFixed(digits));

function printTable(title, columns, rowsOf, digits) {
  console.log(title);
  console.log(`${''.padEnd(34)}${columns.map((c) => c.name.padStart(13)).join('')}`);
  for (const [label, pick] of rowsOf) console.log(`${label.padEnd(34)}${columns.map((c) => fmt(pick(c), digits).padStart(13)).join('')}`);
}

const partRows = (key) => [
  ...PARTS.map((p) => [`  ${p}`, (c) => c[key].parts.get(p)]),
  ['frame apart from drawing', (c) => c[key].frame],
  ['garbage collector', (c) => c[key].gc],
  ['page outside the frame', (c) => c[key].page],
  ['main thread apart from drawing', (c) => c[key].frame + c[key].gc + c[key].page],
  ['native (program)', (c) => c[key].program],
  ['drawing (render calls)', (c) => c[key].draw],
];

const options = process.argv.slice(2).filter((a) => a.startsWith('--'));
const option = (name) => options.find((a) => a.startsWith(`--${name}=`))?.split('=')[1];
const base = option('base');
const rounds = Number(option('rounds') ?? 1);
const frameOnly = options.includes('--frame-only');

const host = await startHost();
const baseHost = base ? await startHost({ build: base }) : null;
const browser = await launchBrowser({ webgl: true });
const results = [];
let columns = [];
try {
  if (!frameOnly) {
    for (const [name, query] of rows) {
      const page = await openAquariumPage(browser, host, query, viewport);
      const r = await page.evaluate(async (span) => {
        const check = window.aquariumCheck;
        await check.waitFrames(5);
        const start = performance.now();
        const first = check.frames();
        await new Promise((done) => setTimeout(done, span * 1000));
        await check.waitFrames(1);
        const frames = check.frames() - first;
        const ms = performance.now() - start;
        return { frames, msPerFrame: ms / frames, ...check.info(), pixelRatio: check.inspect().pixelRatio };
      }, seconds);
      results.push({ name, ...r });
      await page.close();
    }
  }
  columns = await mainThreadColumns(
    browser,
    baseHost
      ? [
          ['base', baseHost],
          ['this', host],
        ]
      : [['this', host]],
  );
} finally {
  await browser.close();
  await host.stop();
  await baseHost?.stop();
}

if (!frameOnly) {
  console.log(`tank scene, ${viewport.width} x ${viewport.height}, llvmpipe, ${seconds} s per tier`);
  console.log('tier              ms/frame  frames  draw calls  triangles  programs  textures');
  for (const r of results) {
    console.log(
      `${r.name.padEnd(16)} ${r.msPerFrame.toFixed(1).padStart(9)} ${String(r.frames).padStart(7)} ${String(r.calls).padStart(11)} ${String(r.triangles).padStart(10)} ${String(r.programs).padStart(9)} ${String(r.textures).padStart(9)}`,
    );
  }
  console.log('');
}

const tank = columns.find((c) => c.fish !== undefined);
console.log(
  `main thread per frame, mini tank, ${tank.fish} drawn fish, starting scape (${tank.obstacles} pieces); reference: a bare page's empty animation frames${base ? `; base: ${base}` : ''}`,
);
printTable('ms per frame (CPU profile)', columns, partRows('cpu'), 3);
printTable(
  'kB allocated per frame (sampling heap profile, collected objects kept)',
  columns,
  partRows('bytes').map(([l, f]) => [l, (c) => f(c) / 1024]),
  1,
);
console.log(`${'frames (cpu, heap)'.padEnd(34)}${columns.map((c) => `${c.cpu.frames},${c.bytes.frames}`.padStart(13)).join('')}`);
console.log(`${'fixed loop ms (reference core)'.padEnd(34)}${columns.map((c) => fmt(c.fixedMs, 0).padStart(13)).join('')}`);
console.log(`${'load (1, 5, 15 min)'.padEnd(34)}${columns.map((c) => c.load.split(' ')[0].padStart(13)).join('')}`);
for (const c of columns.filter((k) => k.fish !== undefined)) {
  const named = [...c.cpu.names].filter(([n]) => !n.startsWith('school:'));
  console.log(
    `apart from the school, ${c.name} (ms): ${named
      .slice(0, 8)
      .map(([n, v]) => `${n} ${v.toFixed(3)}`)
      .join(', ')}`,
  );
}
