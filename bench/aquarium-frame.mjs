// Benchmark: frame cost and renderer figures of the tank scene per tier, in
// headless Chromium with WebGL through SwiftShader at a small fixed
// viewport. Software rendering: the figures compare tiers and changes, they
// say nothing about frame rates on a real GPU.
//   node bench/aquarium-frame.mjs [seconds per tier]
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

const host = await startHost();
const browser = await launchBrowser({ webgl: true });
const results = [];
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
} finally {
  await browser.close();
  await host.stop();
}

console.log(`tank scene, ${viewport.width} x ${viewport.height}, SwiftShader, ${seconds} s per tier`);
console.log('tier              ms/frame  frames  draw calls  triangles  programs  textures');
for (const r of results) {
  console.log(
    `${r.name.padEnd(16)} ${r.msPerFrame.toFixed(1).padStart(9)} ${String(r.frames).padStart(7)} ${String(r.calls).padStart(11)} ${String(r.triangles).padStart(10)} ${String(r.programs).padStart(9)} ${String(r.textures).padStart(9)}`,
  );
}
