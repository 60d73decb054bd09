// The 3D bottle module with its thumbnail cache's getThumb timed, for the
// benches that drive the board's own views in a page. installTimedThumbs
// puts `window.timedThumbs(api, taken, onMade)` into the page: it answers
// the module with each thumbnail's longest task of its own pushed to
// `taken` (getThumb, or the drawing ahead that came before it, whichever
// took longer), and onMade() called for every cache (renderer) made.

function timedThumbs(api, taken, onMade = () => {}) {
  return {
    ...api,
    createBottleThumbCache(options) {
      onMade();
      const cache = api.createBottleThumbCache(options);
      // The drawing part of the last draw(): what it does before its wait.
      let drawnIn = 0;
      return {
        getThumb(...args) {
          const t = performance.now();
          try {
            return cache.getThumb(...args);
          } finally {
            taken.push(Math.max(drawnIn, performance.now() - t));
            drawnIn = 0;
          }
        },
        // A cache from before the board set its renderer and programs up
        // ahead has neither.
        prepare: async () => cache.prepare?.(),
        warm: async (...args) => cache.warm?.(...args) ?? true,
        // A cache from before thumbnails were drawn ahead draws in getThumb.
        draw(...args) {
          const t = performance.now();
          try {
            return Promise.resolve(cache.draw?.(...args) ?? true);
          } finally {
            drawnIn = performance.now() - t;
          }
        },
        clear: () => cache.clear(),
        dispose: () => cache.dispose(),
      };
    },
  };
}

export async function installTimedThumbs(page) {
  await page.evaluate(`window.timedThumbs = ${timedThumbs.toString()};`);
}
