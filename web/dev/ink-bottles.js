// Development page: the 3D ink bottles on their own. window.bottleCheck
// holds the module, a few of its parts, and a count of the page's WebGL
// contexts that are still live (made and not lost), with the most seen at
// once, so tests can hold the views to the browser's context limit.
//   /dev/ink-bottles.html
const contexts = new Set();
let mostLive = 0;
const live = () => [...contexts].filter((gl) => !gl.isContextLost()).length;
const getContext = HTMLCanvasElement.prototype.getContext;
HTMLCanvasElement.prototype.getContext = function countedContext(type, ...rest) {
  const made = getContext.call(this, type, ...rest);
  if (made && (type === 'webgl' || type === 'webgl2')) {
    contexts.add(made);
    mostLive = Math.max(mostLive, live());
  }
  return made;
};

// three announces every scene it makes to its developer tools hook.
const scenes = [];
window.__THREE_DEVTOOLS__ = new EventTarget();
window.__THREE_DEVTOOLS__.addEventListener('observe', (event) => {
  if (event.detail?.isScene) scenes.push(new WeakRef(event.detail));
});

const check = { ready: false, error: null };
window.bottleCheck = check;

try {
  const api = await import('/fish-lab/ink-bottles-3d.js');
  const { createThumbCache } = await import('/fish-lab/ink-bottles-3d/thumbs.js');
  const { createModelRegistry } = await import('/fish-lab/ink-bottles-3d/models.js');
  const { createBottle } = await import('/fish-lab/ink-bottles-3d/bottle.js');
  const { INK_CATALOG } = await import('/fish-lab/ink-catalog.js');
  Object.assign(check, {
    api,
    parts: { createThumbCache, createModelRegistry, createBottle },
    inks: INK_CATALOG.inks,
    contexts: {
      live,
      get most() {
        return mostLive;
      },
      resetMost() {
        mostLive = live();
      },
      made: () => contexts.size,
    },
    scenes: () => scenes.map((ref) => ref.deref()).filter(Boolean),
    ready: true,
  });
} catch (error) {
  check.error = String(error?.stack ?? error);
}
