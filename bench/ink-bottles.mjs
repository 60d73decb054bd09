// Benchmark: the 3D ink bottles in headless Chromium with llvmpipe
// WebGL, on the bottles' development page. Rows: triangles and draw calls
// of one bottle of every kind at hero and thumb quality; the median time
// of one thumbnail once the renderer is warm; the first frame of the
// cabinet (mount to the end of its first drawn frame, and to the next
// frame, by when the browser has presented it); and the longest main-
// thread task while the board's batch of three thumbnails is made, as the
// page's own clock sees it and as the 'longtask' observer reports it
// (that one only lists tasks of 50 ms and more); and the thumbnails of the
// board's own views, which draw one thumbnail a task.
//   node bench/ink-bottles.mjs [thumbnails]
import { launchBrowser, openCheckPage, startHost } from '../tests/support/harness.mjs';
import { installTimedThumbs } from './support/timed-thumbs.mjs';

const thumbnails = Number(process.argv[2] ?? 24);

const host = await startHost();
const browser = await launchBrowser({ webgl: true });
try {
  const page = await openCheckPage(browser, host, '/dev/ink-bottles.html', 'bottleCheck', '', { width: 900, height: 700 });
  await installTimedThumbs(page);
  const result = await page.evaluate(async (count) => {
    const { api, inks, parts } = window.bottleCheck;
    const THREE = await import('three');
    const { bottleKind, shapeOf } = await import('/fish-lab/ink-bottles-3d/kinds.js');
    const { frameBottle } = await import('/fish-lab/ink-bottles-3d/framing.js');
    const { createBottleLighting } = await import('/fish-lab/ink-bottles-3d/studio-lights.js');
    const { createRenderer, releaseRenderer } = await import('/fish-lab/ink-bottles-3d/renderer.js');
    const frame = () => new Promise((done) => requestAnimationFrame(() => done()));
    const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    await api.preloadBottleModels();

    // One ink of every silhouette, and the model bottle.
    const byShape = new Map();
    for (const ink of inks) if (!byShape.has(shapeOf(ink))) byShape.set(shapeOf(ink), ink);
    const canvas = document.createElement('canvas');
    canvas.width = 320;
    canvas.height = 360;
    const renderer = createRenderer(canvas);
    renderer.setSize(320, 360, false);
    const scene = new THREE.Scene();
    const lighting = createBottleLighting(renderer, scene);
    lighting.prepare();
    const camera = new THREE.PerspectiveCamera(32, 320 / 360, 0.05, 60);
    const kinds = [];
    for (const [shape, ink] of byShape) {
      const row = { shape, source: '' };
      for (const quality of ['hero', 'thumb']) {
        const bottle = parts.createBottle(ink, { fillLevel: 0.7, quality });
        scene.add(bottle.group);
        const view = frameBottle(bottle.bounds, 320 / 360, bottleKind(ink));
        camera.position.set(...view.position);
        camera.lookAt(...view.target);
        bottle.update(0.03);
        renderer.render(scene, camera);
        row[quality] = { triangles: renderer.info.render.triangles, calls: renderer.info.render.calls };
        row.source = bottle.group.userData.source;
        bottle.dispose();
      }
      kinds.push(row);
    }
    lighting.remove();
    releaseRenderer(renderer);

    // Thumbnails: one warm-up, then distinct keys.
    const cache = api.createBottleThumbCache({ size: 144 });
    cache.getThumb(inks[0], { fillLevel: 0.5 });
    const times = [];
    for (let k = 0; k < count; k++) {
      const ink = inks[(k * 5) % inks.length];
      const t = performance.now();
      cache.getThumb(ink, { fillLevel: 0.1 + ((k * 0.37) % 0.9) });
      times.push(performance.now() - t);
    }

    // The board's batch: three thumbnails in one task, warm renderer.
    await frame();
    const since = performance.now();
    const longTasks = [];
    const observer = new PerformanceObserver((list) =>
      longTasks.push(
        ...list
          .getEntries()
          .filter((e) => e.startTime >= since)
          .map((e) => e.duration),
      ),
    );
    observer.observe({ type: 'longtask' });
    const batches = [];
    for (let b = 0; b < 5; b++) {
      await frame();
      const t = performance.now();
      for (let k = 0; k < 3; k++) cache.getThumb(inks[(b * 3 + k + 7) % inks.length], { fillLevel: 0.05 + 0.1 * b + 0.01 * k, locked: k === 2 });
      batches.push(performance.now() - t);
    }
    await frame();
    await new Promise((done) => setTimeout(done, 100));
    observer.disconnect();
    cache.dispose();

    // The board's own thumbnail views over this module, for a burst of the
    // tier-1 buttons: each thumbnail is a task of its own, so the longest
    // task is the slowest thumbnail. The burst's first one is given apart.
    const { createBottleViews } = await import('/fish-lab/draw-board/bottle-views.js');
    const taken = [];
    const timed = window.timedThumbs(api, taken);
    const views = createBottleViews({ doc: document, bottleViewsPaused: false, refresh() {} }, { load: async () => timed });
    let shown = 0;
    const jobs = inks
      .filter((ink) => ink.tier === 1)
      .map((ink, k) => ({
        id: ink.id,
        visual: { fillLevel: 0.2 + 0.07 * k, locked: false, emptyKeepsake: false },
        open: true,
        show: (url) => {
          if (url) shown += 1;
        },
      }));
    await frame();
    views.request(jobs);
    while (shown < jobs.length) await new Promise((done) => setTimeout(done, 20));
    views.pause();
    const [firstOfBurst, ...rest] = taken;
    const boardLongest = Math.max(...rest);
    const boardMedian = median(rest);

    // The cabinet's first frame, low and high.
    const rows = inks.map((ink, k) => ({
      inkId: ink.id,
      unlocked: k % 3 !== 0,
      remainingPixels: 10000 + k * 1500,
      consumedPixels: 0,
      emptiedCount: 0,
      works: [],
    }));
    const cabinet = {};
    for (const tierFilter of ['low', 'high']) {
      const container = document.getElementById('shelf');
      const t = performance.now();
      const shelf = api.mountBottleShelf3D(container, rows, { tierFilter });
      const mounted = performance.now() - t;
      await frame();
      const drawn = performance.now() - t;
      await frame();
      const presented = performance.now() - t;
      shelf.dispose();
      cabinet[tierFilter] = { mounted, drawn, presented };
    }
    return { kinds, thumbMedian: median(times), thumbMax: Math.max(...times), batches, longTasks, boardLongest, boardMedian, firstOfBurst, cabinet };
  }, thumbnails);

  console.log('ink bottles (llvmpipe WebGL 2)');
  console.log('kind          source        hero tris  calls   thumb tris  calls');
  for (const row of result.kinds) {
    console.log(
      `${row.shape.padEnd(13)} ${row.source.padEnd(12)} ${String(row.hero.triangles).padStart(10)} ${String(row.hero.calls).padStart(6)} ${String(row.thumb.triangles).padStart(12)} ${String(row.thumb.calls).padStart(6)}`,
    );
  }
  console.log(`thumbnail 144 px, warm: median ${result.thumbMedian.toFixed(1)} ms, slowest ${result.thumbMax.toFixed(1)} ms (${thumbnails} made)`);
  console.log(`batch of 3 in one task: ${result.batches.map((ms) => ms.toFixed(1)).join(', ')} ms; longest ${Math.max(...result.batches).toFixed(1)} ms`);
  console.log(
    `the board's views, a burst of tier-1 inks, one thumbnail a task: first ${result.firstOfBurst.toFixed(0)} ms; the rest median ${result.boardMedian.toFixed(1)} ms, longest ${result.boardLongest.toFixed(1)} ms`,
  );
  console.log(`longtask entries during the batches: ${result.longTasks.length ? result.longTasks.map((ms) => ms.toFixed(0)).join(', ') + ' ms' : 'none'}`);
  for (const [filter, c] of Object.entries(result.cabinet)) {
    console.log(`cabinet "${filter}": mounted ${c.mounted.toFixed(0)} ms, first frame drawn ${c.drawn.toFixed(0)} ms, presented ${c.presented.toFixed(0)} ms`);
  }
} finally {
  await browser.close();
  await host.stop();
}
