// The 3D bottle module with its thumbnail cache's getThumb timed, for the
// benches that drive the board's own views in a page. installTimedThumbs
// puts `window.timedThumbs(api, taken, onMade)` into the page: it answers
// the module with every getThumb's duration pushed to `taken`, and
// onMade() called for every cache (renderer) made.

function timedThumbs(api, taken, onMade = () => {}) {
  return {
    ...api,
    createBottleThumbCache(options) {
      onMade();
      const cache = api.createBottleThumbCache(options);
      return {
        getThumb(...args) {
          const t = performance.now();
          try {
            return cache.getThumb(...args);
          } finally {
            taken.push(performance.now() - t);
          }
        },
        // A cache from before the board set its renderer and programs up
        // ahead has neither.
        prepare: async () => cache.prepare?.(),
        warm: async (...args) => cache.warm?.(...args) ?? true,
        clear: () => cache.clear(),
        dispose: () => cache.dispose(),
      };
    },
  };
}

export async function installTimedThumbs(page) {
  await page.evaluate(`window.timedThumbs = ${timedThumbs.toString()};`);
}
