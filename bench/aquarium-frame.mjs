// Benchmark: frame cost and renderer figures of the tank scene per tier, in
// headless Chromium with WebGL through llvmpipe at a small fixed
// viewport. Software rendering: the figures compare tiers and changes, they
// say nothing about frame rates on a real GPU. Then the main thread's time
// per frame apart from drawing (the camera, decor, food, school, ink
// effects and uniforms; everything of the frame outside the renderer's
// render calls) in the mini tank with 50 drawn fish and the starting
// scape, from a CPU profile of the page: that part does not depend on the GPU.
//   node bench/aquarium-frame.mjs [seconds per tier]
import { DEFAULT_SCAPE } from '../tests/support/decor-models.mjs';
import { launchBrowser, openAquariumPage, startHost } from '../tests/support/harness.mjs';

const seconds = Number(process.argv[2] ?? 4);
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

// Where a profile sample of the frame falls: null outside the frame, else
// 'draw' inside a renderer's render (the passes, the mirrors, the water
// step's targets) or the part of the frame it belongs to (the function the
// frame or its step called, by file and name).
function sampleKind(stack) {
  const frameAt = stack.findIndex((f) => f.functionName === 'renderFrame' && f.url.endsWith('/aquarium/frame.js'));
  if (frameAt < 0) return null;
  const inner = stack.slice(0, frameAt);
  if (inner.some((f) => /(^|\.)render$/.test(f.functionName) && /three/.test(f.url))) return 'draw';
  const stepAt = inner.findIndex((f) => f.functionName === 'advance' && f.url.endsWith('/aquarium/frame.js'));
  const called = stepAt > 0 ? inner[stepAt - 1] : stepAt < 0 ? inner.at(-1) : null;
  return called ? `${called.url.split('/').pop()} ${called.functionName || '(anonymous)'}` : 'frame';
}

// Milliseconds of main-thread time per kind of sample in a CPU profile.
function frameTimes(profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
  const kinds = new Map();
  const kindOf = (id) => {
    if (!kinds.has(id)) {
      const stack = [];
      for (let at = id; at !== undefined; at = parent.get(at)) stack.push(byId.get(at).callFrame);
      kinds.set(id, sampleKind(stack));
    }
    return kinds.get(id);
  };
  const sums = new Map();
  profile.samples.forEach((id, i) => {
    const kind = kindOf(id);
    if (kind) sums.set(kind, (sums.get(kind) ?? 0) + (profile.timeDeltas[i] ?? 0) / 1000);
  });
  return sums;
}

// The mini tank's main-thread work per frame apart from drawing, with a
// full school and the starting scape, from a CPU profile of the page.
async function schoolWork(browser, host) {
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
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
    const first = await page.evaluate(() => window.aquariumCheck.frames());
    await cdp.send('Profiler.start');
    // A few frames say little (software drawing on a busy machine may give
    // only a handful in the tiers' time): profile until enough have passed.
    const started = Date.now();
    for (;;) {
      await new Promise((done) => setTimeout(done, 1000));
      const seen = (await page.evaluate(() => window.aquariumCheck.frames())) - first;
      const spent = (Date.now() - started) / 1000;
      if ((spent >= seconds && seen >= PROFILE_FRAMES) || spent >= PROFILE_LIMIT) break;
    }
    const { profile } = await cdp.send('Profiler.stop');
    const frames = (await page.evaluate(() => window.aquariumCheck.frames())) - first;
    await cdp.detach();
    const sums = frameTimes(profile);
    const draw = sums.get('draw') ?? 0;
    sums.delete('draw');
    const work = [...sums.values()].reduce((a, b) => a + b, 0);
    const parts = [...sums].sort((a, b) => b[1] - a[1]).map(([k, v]) => [k, v / frames]);
    return { ...setup, frames, work: work / frames, draw: draw / frames, parts };
  } finally {
    await page.close();
  }
}

const host = await startHost();
const browser = await launchBrowser({ webgl: true });
const results = [];
let work = null;
try {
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
  work = await schoolWork(browser, host);
} finally {
  await browser.close();
  await host.stop();
}

console.log(`tank scene, ${viewport.width} x ${viewport.height}, llvmpipe, ${seconds} s per tier`);
console.log('tier              ms/frame  frames  draw calls  triangles  programs  textures');
for (const r of results) {
  console.log(
    `${r.name.padEnd(16)} ${r.msPerFrame.toFixed(1).padStart(9)} ${String(r.frames).padStart(7)} ${String(r.calls).padStart(11)} ${String(r.triangles).padStart(10)} ${String(r.programs).padStart(9)} ${String(r.textures).padStart(9)}`,
  );
}

console.log('');
console.log(`main thread per frame, mini tank, ${work.fish} drawn fish, starting scape (${work.obstacles} pieces), ${work.frames} frames (CPU profile)`);
console.log(`  apart from drawing: ${work.work.toFixed(2)} ms   drawing (render calls): ${work.draw.toFixed(2)} ms`);
for (const [name, ms] of work.parts.slice(0, 8)) console.log(`    ${ms.toFixed(3).padStart(6)} ms  ${name}`);
