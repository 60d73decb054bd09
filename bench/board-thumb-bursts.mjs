// Benchmark: the board's thumbnail bursts in headless Chromium with
// llvmpipe WebGL, before and after a change, side by side in one run. Each
// variant gets a page of its own on the bottles' development page, where
// the board's thumbnail files (the views, the 3D module's cache, its
// renderer and the renderers' maker, its light and its program warm-up)
// are served as they stand at a git revision ("before", main unless given) and as they stand in the working tree
// ("after"); everything else is what the build serves. In each page the
// board's views draw two bursts of the tier-1 inks 1.5 s apart (longer
// than the cache's own idle release), one thumbnail a task. Rows:
// renderers made, the first thumbnail of each burst, the longest of the
// rest, and the longest main-thread task the 'longtask' observer saw
// during the bursts (it lists tasks of 50 ms and more only), the
// renderer's set-up included. The variants alternate, so the browser's
// shader cache favours neither.
//   node bench/board-thumb-bursts.mjs [rounds] [revision]
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchBrowser, openCheckPage, startHost } from '../tests/support/harness.mjs';
import { installTimedThumbs } from './support/timed-thumbs.mjs';

const rounds = Number(process.argv[2] ?? 2);
const revision = process.argv[3] ?? 'main';
const root = join(import.meta.dirname, '..');
const FILES = Object.freeze([
  'web/fish-lab/draw-board/bottle-views.js',
  'web/fish-lab/ink-bottles-3d/thumbs.js',
  'web/fish-lab/ink-bottles-3d/thumb-studio.js',
  'web/fish-lab/ink-bottles-3d/renderer.js',
  'web/fish-lab/ink-bottles-3d/studio-lights.js',
  'web/fish-lab/ink-bottles-3d/warm-programs.js',
]);
const GAP_MS = 1500;

// A file the revision does not have is not served to its variant (which
// does not import it).
function atRevision(file) {
  try {
    return [[file, execFileSync('git', ['show', `${revision}:${file}`], { cwd: root, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] })]];
  } catch {
    return [];
  }
}

const sources = {
  before: Object.fromEntries(FILES.flatMap(atRevision)),
  after: Object.fromEntries(FILES.map((file) => [file, readFileSync(join(root, file), 'utf8')])),
};

async function measure(browser, host, variant) {
  // The routes go in before the page loads, so every import sees them.
  const newPage = browser.newPage;
  browser.newPage = async (options) => {
    const page = await newPage(options);
    for (const [file, body] of Object.entries(sources[variant])) {
      await page.route(`**/${file.slice('web/'.length)}`, (route) => route.fulfill({ body, contentType: 'text/javascript' }));
    }
    return page;
  };
  const page = await openCheckPage(browser, host, '/dev/ink-bottles.html', 'bottleCheck', '', { width: 900, height: 700 }).finally(() => {
    browser.newPage = newPage;
  });
  try {
    await installTimedThumbs(page);
    return await page.evaluate(
      async ({ gap }) => {
        const { inks } = window.bottleCheck;
        const api = await import('/fish-lab/ink-bottles-3d.js');
        const { createBottleViews } = await import('/fish-lab/draw-board/bottle-views.js');
        await api.preloadBottleModels();
        const taken = [];
        let builds = 0;
        const timed = window.timedThumbs(api, taken, () => (builds += 1));
        const longTasks = [];
        const observer = new PerformanceObserver((list) => longTasks.push(...list.getEntries().map((e) => e.duration)));
        observer.observe({ type: 'longtask' });
        const views = createBottleViews({ doc: document, bottleViewsPaused: false, refresh() {} }, { load: async () => timed });
        const tier1 = inks.filter((ink) => ink.tier === 1);
        const bursts = [];
        for (const [b, base] of [0.2, 0.6].entries()) {
          let shown = 0;
          const jobs = tier1.map((ink, k) => ({
            id: ink.id,
            visual: { fillLevel: base + 0.03 * k, locked: false, emptyKeepsake: false },
            open: true,
            show: (url) => {
              if (url) shown += 1;
            },
          }));
          const from = taken.length;
          const tasksFrom = longTasks.length;
          views.request(jobs);
          while (shown < jobs.length) await new Promise((done) => setTimeout(done, 20));
          await new Promise((done) => setTimeout(done, 100));
          const [first, ...rest] = taken.slice(from);
          bursts.push({ first, restLongest: Math.max(...rest), longest: Math.max(0, ...longTasks.slice(tasksFrom)), builds });
          if (b === 0) await new Promise((done) => setTimeout(done, gap));
        }
        observer.disconnect();
        views.pause();
        return bursts;
      },
      { gap: GAP_MS },
    );
  } finally {
    await page.close();
  }
}

const host = await startHost();
const browser = await launchBrowser({ webgl: true });
try {
  const results = { before: [], after: [] };
  for (let round = 0; round < rounds; round++) {
    for (const variant of round % 2 ? ['after', 'before'] : ['before', 'after']) results[variant].push(await measure(browser, host, variant));
  }
  console.log(`board thumbnail bursts (llvmpipe WebGL 2), before = ${revision}, after = working tree; ms`);
  console.log('variant  round  renderers  burst 1 first  rest longest  longest task   burst 2 first  rest longest  longest task');
  for (const variant of ['before', 'after']) {
    for (const [round, [one, two]] of results[variant].entries()) {
      const cells = [one.first, one.restLongest, one.longest, two.first, two.restLongest, two.longest].map((ms) => ms.toFixed(1).padStart(13));
      console.log(
        `${variant.padEnd(8)} ${String(round + 1).padStart(5)} ${String(two.builds).padStart(10)} ${cells.slice(0, 3).join(' ')}  ${cells.slice(3).join(' ')}`,
      );
    }
  }
} finally {
  await browser.close();
  await host.stop();
}
