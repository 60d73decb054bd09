// Benchmark: the drawing board's costly steps in headless Chromium, on
// panel.html served by the program's browser shell but without the host
// (a plain browser: the board saves into its preview stores). Rows: the
// commit of a 200-sample ink stroke (the pointer release: budget check,
// grids, layer), a fill of the whole empty board with an ink, and
// exporting plus saving a drawn fish until the save answers (the work
// stored, the board cleared, the notice shown; the works list is redrawn
// after, once the page is idle). Times are the page's own clock around the
// board's handlers.
//   node bench/draw-board.mjs [runs per row]
import { boardModule, routeBoardPage } from '../tests/support/board-page.mjs';
import { launchBrowser, startHost } from '../tests/support/harness.mjs';

const runs = Number(process.argv[2] ?? 30);
const warmup = 3;
const SAMPLES = 200;
const INK = 't1_pearl_aqua';
const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];

// Replaces the page's module: the board alone, with its context on window.
const BENCH_MODULE = boardModule({
  signal: '() => Promise.resolve()',
  tail: `
const canvas = document.getElementById('draw-canvas');
// Handler times: a capturing listener on window runs first, one added to
// the canvas after the board's runs last.
const marks = { down: [], up: [] };
let start = 0;
for (const type of ['pointerdown', 'pointerup']) {
  window.addEventListener(type, () => { start = performance.now(); }, true);
  canvas.addEventListener(type, () => marks[type === 'pointerdown' ? 'down' : 'up'].push(performance.now() - start));
}
window.bench = { board, ctx, parts, marks };
`,
});

// The ink the drawing holds now; a row whose step painted nothing measures nothing.
async function inkHeld(page, least) {
  const px = await page.evaluate((ink) => window.bench.ctx.measurement.reserved.spent[ink] ?? 0, INK);
  if (!(px >= least)) throw new Error(`the board holds ${px} px of ${INK}, expected at least ${least}`);
}

function row(name, times) {
  const sorted = times.slice(warmup).sort((a, b) => a - b);
  return { name, median: quantile(sorted, 0.5), p95: quantile(sorted, 0.95), n: sorted.length };
}

const host = await startHost();
const browser = await launchBrowser();
const rows = [];
try {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  page.setDefaultTimeout(300000);
  await routeBoardPage(page, BENCH_MODULE);
  await page.goto(host.pageUrl('main', '/panel.html'));
  await page.waitForFunction(() => window.bench !== undefined);
  // Plenty of the ink in the preview store's bag, so that neither the
  // budget nor the save refuses a sample; the record is set back each time.
  const fillBag = () =>
    page.evaluate(async (ink) => {
      const { board, ctx, parts } = window.bench;
      localStorage.setItem('marevo.m22.draw-fish.v1', JSON.stringify({ fish: [], bag: { [ink]: 1e7 } }));
      await board.syncVault();
      parts.inkBar.selectInk(ink);
      ctx.settings.stabilizer = 'off';
    }, INK);
  await fillBag();
  const box = await page.locator('#draw-canvas').boundingBox();
  const point = (k) => [box.x + box.width * (0.1 + (0.8 * k) / SAMPLES), box.y + box.height * (0.5 + 0.25 * Math.sin(k / 16))];

  async function stroke() {
    await page.mouse.move(...point(0));
    await page.mouse.down();
    for (let k = 1; k <= SAMPLES; k++) await page.mouse.move(...point(k));
    await page.mouse.up();
  }

  // Stroke commits.
  for (let i = 0; i < warmup + runs; i++) {
    await page.evaluate(() => {
      window.bench.ctx.settings.tool = 'brush';
      window.bench.ctx.reset();
    });
    await stroke();
    await inkHeld(page, 1000);
  }
  rows.push(row(`commit of a ${SAMPLES}-sample ink stroke (pointer release)`, await page.evaluate(() => window.bench.marks.up.splice(0))));

  // Fills of the empty board.
  await page.evaluate(() => window.bench.marks.down.splice(0));
  for (let i = 0; i < warmup + runs; i++) {
    await page.evaluate(() => {
      window.bench.ctx.reset();
      window.bench.ctx.settings.tool = 'fill';
    });
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await inkHeld(page, 480 * 320 * 0.99);
  }
  rows.push(row('fill of the whole 960 x 640 board with an ink', await page.evaluate(() => window.bench.marks.down.splice(0))));

  // Export and save of a drawn fish (the record is set back between runs).
  const saves = [];
  for (let i = 0; i < warmup + runs; i++) {
    await fillBag();
    await page.evaluate(() => {
      window.bench.ctx.reset();
      window.bench.ctx.settings.tool = 'brush';
    });
    await stroke();
    const ms = await page.evaluate(async () => {
      const { ctx, parts } = window.bench;
      const name = ctx.el('name');
      name.value = 'Bench';
      name.dispatchEvent(new Event('input', { bubbles: true }));
      ctx.settings.name = 'Bench';
      const t0 = performance.now();
      await parts.works.save();
      const t = performance.now() - t0;
      if (!localStorage.getItem('marevo.m22.draw-fish.v1')) throw new Error(`nothing saved: ${ctx.el('info').textContent}`);
      return t;
    });
    saves.push(ms);
  }
  rows.push(row('exportArt plus save of a drawn fish (plain browser)', saves));
  await page.close();
} finally {
  await browser.close();
  await host.stop();
}

console.log(`drawing board in Chromium, ${runs} runs per row (after ${warmup} warm-up runs)`);
console.log('median ms  p95 ms  what');
for (const r of rows) console.log(`${r.median.toFixed(2).padStart(9)}  ${r.p95.toFixed(2).padStart(6)}  ${r.name}`);
