// The tank page's record: its elements, what it has been told by the host
// and the studio, the renderer's handle once loaded, and the error line
// every part reports to.
import { hasHost } from '../lib/host.js';
import { createErrorToast } from '../studio-session.js';

const byId = (id) => document.getElementById(id);

function pageElements() {
  return Object.freeze({
    app: byId('app'),
    backdrop: byId('mini-wallpaper-backdrop'),
    viewport: byId('viewport'),
    hint: byId('first-fish-hint'),
    error: byId('error'),
    miniHud: byId('mini-hud'),
    studioToggle: byId('studio-toggle'),
    miniWallpaper: byId('mini-wallpaper'),
    fullscreenHud: byId('fullscreen-hud'),
    viewGroup: byId('hud-view-mode'),
    exitFullscreen: byId('exit-fullscreen'),
    fullscreenStudio: byId('fullscreen-studio'),
    fullscreenWallpaper: byId('fullscreen-wallpaper'),
    closeApp: byId('close-app'),
    status: byId('hud-status'),
  });
}

export function createPage() {
  const els = pageElements();
  const toast = createErrorToast(els.error, 'Marevo：');
  const fail = (error) => toast.show(error);
  return {
    hasHost: hasHost(),
    qa: new URLSearchParams(location.search).has('qa'),
    els,
    toast,
    fail,
    // The tank state as last applied.
    state: { tier: 'mini', lightMode: 'day', clickThrough: false, revision: -1 },
    lang: 'en',
    fxBrightness: 'standard',
    // The host's wallpaper sleep flag and render budget.
    sleeping: false,
    renderFps: 60,
    catPeer: null,
    // The wallpaper backdrop: on or off, and the generation that drops
    // replies to an older change.
    backing: { on: false, generation: 0, resizeTimer: null },
    wallpaperPending: false,
    // The renderer's handle once loaded; `rendererReady` settles either way
    // so waiting callers never hang on a failed load.
    tank: null,
    rendererReady: Promise.resolve(null),
    catGlass: null,
    session: null,
    studioPopup: null,
    // The drawn works and the roster last handed to the renderer.
    fishSignature: null,
    plantSignature: null,
    rosterKey: null,
    pendingRoster: null,
    // Whether the renderer was last handed catalog fish.
    rosterShown: false,
    trayChain: Promise.resolve(),
    // Feed ids seen lately, and feeds waiting for the renderer.
    feedIds: [],
    queuedFeeds: 0,
    rippleListeners: new Set(),
    timers: { status: null, highlight: null, catGlass: null },
  };
}

// Runs a handler so that a throw lands in the error line, not the console.
export function guarded(page, work, ...args) {
  try {
    return work(...args);
  } catch (error) {
    page.fail(error);
    return undefined;
  }
}
