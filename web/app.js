// The tank window's page. It is the only page that speaks to the host for
// the tank: it follows every event the host sends the tank window, runs the
// few tank and wallpaper buttons, and drives the renderer's handle. Other
// modules reach the tank through the frozen `MarevoTank`.
import {
  UNKNOWN_TIER,
  acceptTankState,
  changeTankLevel,
  changeViewMode,
  createErrorToast,
  createSession,
  invoke,
  previewTankChange,
  readTier,
  renderViewModeControls,
} from './studio-session.js';
import { applyCopy, resolveLanguage, text } from './locale.js';
import { readStorage, writeStorage } from './lib/page-storage.js';
import { STORAGE_KEYS } from './lib/storage-keys.js';
import { isTextEntry } from './lib/text-entry.js';
import { drawnFishInTank, drawnPlantsInTank, isObject } from './tank-page/works.js';

const hasHost = typeof globalThis.native?.invoke === 'function';
const qa = new URLSearchParams(location.search).has('qa');

const CAPACITY = Object.freeze({ mini: 10, large: 25, wallpaper: 50 });
const TIER_LEVEL = Object.freeze({ mini: 1, large: 2, wallpaper: 3 });
const FX_MODES = Object.freeze(['soft', 'standard', 'vivid']);
const FEED_MEMORY = 32;
const FEED_QUEUE = 8;
const HIGHLIGHT_MS = 2700;
const STATUS_MS = 7000;
const NOTICE_MS = 7000;
const STUDIO_POPUP = Object.freeze({ url: 'panel.html', name: 'marevo-studio', features: 'popup,width=820,height=760,resizable=yes' });

const byId = (id) => document.getElementById(id);
const els = Object.freeze({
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

// ---------------------------------------------------------------- page state

let state = { tier: 'mini', lightMode: 'day', clickThrough: false, revision: -1 };
let lang = 'en';
let fxBrightness = 'standard';
let sleeping = false;
let renderFps = 60;
let catPeer = null;
let wallpaperPending = false;
let fishSignature = null;
let plantSignature = null;
let rosterKey = null;
let pendingRoster = null;
const feedIds = [];
let queuedFeeds = 0;

// The renderer's handle, once loaded; `rendererReady` settles either way so
// waiting callers never hang on a failed load.
let tank = null;
let rendererReady = Promise.resolve(null);
let catGlass = null;

// ---------------------------------------------------------------- error line, status

const toast = createErrorToast(els.error, 'Marevo：');
const fail = (error) => toast.show(error);

// Runs a handler so that a throw lands in the error line, not the console.
function guarded(work, ...args) {
  try {
    return work(...args);
  } catch (error) {
    fail(error);
    return undefined;
  }
}

let statusTimer = null;
function showStatus(message) {
  els.status.textContent = message;
  els.status.hidden = false;
  clearTimeout(statusTimer);
  statusTimer = setTimeout(() => {
    els.status.hidden = true;
  }, STATUS_MS);
}

let highlightTimer = null;
function highlightTank() {
  els.app.classList.add('onboarding-highlight');
  clearTimeout(highlightTimer);
  highlightTimer = setTimeout(() => els.app.classList.remove('onboarding-highlight'), HIGHLIGHT_MS);
}

function showUpdateNotice(message) {
  if (typeof message !== 'string' || message === '') return;
  byId('updated-notice')?.remove();
  const bubble = document.createElement('div');
  bubble.id = 'updated-notice';
  bubble.setAttribute('role', 'status');
  bubble.textContent = message;
  document.body.append(bubble);
  setTimeout(() => bubble.remove(), NOTICE_MS);
}

// ---------------------------------------------------------------- seams
// Parts of the tank window that arrive with later features. They are called
// where the page needs them and do nothing yet.

// The wallpaper backdrop of the attached mini tank (`shown` when attached
// with the backing on); until the host captures the wallpaper it stays
// hidden and the tank stands on its own see-through window.
function updateBackdrop(shown) {
  els.backdrop.hidden = true;
}
function refreshBackdrop() {}

// The cat glass controller (and its reports to the host) comes with the cat
// link; the renderer's handle has none yet.
function wireCatGlass() {
  catGlass = null;
}

// The raid overlay comes with the raids.
function mountRaidOverlay() {}

// The catalog's roster rows come with the collection; until then the vault
// store's tank fish are handed over as they are.
const toTankRoster = (fish) => fish.map((f) => (isObject(f) ? { ...f } : f));

// ---------------------------------------------------------------- applying a state

const isMiniAttached = (s) => s.tier === 'mini' && s.attached === true;

function labelExitFullscreen() {
  const full = state.coverage === 'fullscreen';
  els.exitFullscreen.textContent = text(full ? 'hudExit' : 'cover', lang);
  els.exitFullscreen.title = full ? `${text('hudExit', lang)} (Esc)` : text('cover', lang);
}

function renderHud() {
  const giant = state.tier === 'wallpaper';
  els.miniHud.hidden = giant;
  els.fullscreenHud.hidden = state.attached === true || state.clickThrough === true;
  renderViewModeControls(els.viewGroup, state);
  // The mini and large tank show only the close button in that bar.
  for (const el of [els.viewGroup, els.exitFullscreen, els.fullscreenStudio, els.fullscreenWallpaper]) el.hidden = !giant;
  els.miniWallpaper.hidden = state.tier !== 'mini';
  const wallpaperOff = !hasHost || wallpaperPending;
  els.miniWallpaper.disabled = wallpaperOff;
  els.fullscreenWallpaper.disabled = wallpaperOff;
  labelExitFullscreen();
}

function renderBody() {
  const body = document.body;
  body.dataset.tier = state.tier;
  body.dataset.coverage = state.coverage;
  body.dataset.viewMode = state.viewMode;
  body.classList.toggle('click-through', state.clickThrough === true);
  body.classList.toggle('centered', state.centered === true);
  body.classList.toggle('attached', state.attached === true);
  body.classList.toggle('browser-preview', !hasHost && !qa);
}

function presentToRenderer() {
  tank.setWaterTuning(state.tuning);
  tank.setPresentation(state.tier, state.coverage, state.viewMode);
  tank.setMiniAttached(isMiniAttached(state));
  tank.setTheme(state.lightMode);
}

function apply(next) {
  const accepted = acceptTankState(next, state);
  if (!accepted) return false;
  const wasMiniAttached = isMiniAttached(state);
  state = accepted;
  const miniAttached = isMiniAttached(state);
  if (wasMiniAttached && !miniAttached) {
    tank?.miniWallpaperPointer({ x: -1, y: -1 });
    catPeer = null;
  }
  if (hasHost) {
    catGlass?.setAttached(miniAttached);
    if (miniAttached && catPeer) catGlass?.receive(catPeer);
    updateBackdrop(miniAttached && state.wallpaperBacking === true);
  }
  renderBody();
  renderHud();
  guarded(() => session.syncTankState(state));
  if (tank) guarded(presentToRenderer);
  return true;
}

function evaluateSleep() {
  tank?.setSleeping(state.powerMode !== 'off' && state.attached === true && sleeping);
}

function setBudget(fps) {
  if (!Number.isFinite(fps)) return;
  renderFps = fps;
  tank?.setRenderBudget(fps);
}

// A tank command through the host, or the stored preview in a browser.
function tankChange(command, args, patch) {
  const change = hasHost ? invoke(command, args) : new Promise((resolve) => resolve(previewTankChange(patch)));
  return change.then(apply, fail);
}

function setFullscreen(enabled) {
  return tankChange('set_giant_fullscreen', { enabled }, { coverage: enabled ? 'fullscreen' : 'workarea' });
}

// ---------------------------------------------------------------- feeding, brightness

// A request with an id already seen among the last 32 is a repeat (the same
// request relayed twice); requests without an id always feed.
function feed(id = null) {
  if (id !== null && id !== undefined) {
    const key = String(id);
    if (feedIds.includes(key)) return;
    feedIds.push(key);
    if (feedIds.length > FEED_MEMORY) feedIds.shift();
  }
  if (tank) guarded(() => tank.dropFood());
  else if (queuedFeeds < FEED_QUEUE) queuedFeeds += 1;
}

const storedBrightness = () => readStorage(STORAGE_KEYS.fxBrightness);

function setBrightness(mode) {
  if (!FX_MODES.includes(mode)) return;
  fxBrightness = mode;
  tank?.setFxBrightness(mode);
}

// ---------------------------------------------------------------- drawn fish and plants

let trayChain = Promise.resolve();

function fishCount(handle) {
  const count = handle.inspect()?.fish?.count;
  return Number.isInteger(count) && count > 0 ? count : 0;
}

function syncDrawFish() {
  const fish = drawnFishInTank();
  els.hint.hidden = qa || fish.length > 0;
  if (!tank) return;
  const signature = JSON.stringify(fish);
  if (signature === fishSignature) return;
  fishSignature = signature;
  const handle = tank;
  Promise.resolve()
    .then(() => handle.setDrawFish(fish))
    .then(
      () => {
        if (!hasHost || fishSignature !== signature) return;
        const count = fishCount(handle);
        trayChain = trayChain.then(() => invoke('set_tray_fish_count', { count })).then(undefined, fail);
      },
      (error) => {
        // Forgotten so that the next sync tries again.
        if (fishSignature === signature) fishSignature = null;
        fail(error);
      },
    );
}

function syncDrawPlants() {
  if (!tank) return;
  const plants = drawnPlantsInTank();
  const signature = JSON.stringify(plants);
  if (signature === plantSignature) return;
  tank.setDrawPlants(plants);
  plantSignature = signature;
}

// ---------------------------------------------------------------- studio

let studioPopup = null;

function openStudio(selected = null) {
  const id = selected === null || selected === undefined ? null : String(selected);
  if (hasHost) {
    invoke('toggle_studio', { selected: id, force: true }).then(undefined, fail);
    return;
  }
  if (studioPopup && !studioPopup.closed) {
    if (id !== null) session.signal('select', id);
    studioPopup.focus();
    return;
  }
  const url = new URL(STUDIO_POPUP.url, location.href);
  if (id !== null) url.searchParams.set('select', id);
  studioPopup = window.open(url.href, STUDIO_POPUP.name, STUDIO_POPUP.features);
}

// ---------------------------------------------------------------- signals from the studio

function onSignal(topic, place = null, preview = null) {
  switch (topic) {
    case 'decor-preview':
      tank?.previewDecorDrag(place, preview);
      break;
    case 'pick':
      if (place !== null && place !== undefined && place !== '') openStudio(place);
      break;
    case 'tank':
      if (!hasHost) apply(previewTankChange());
      break;
    case 'draw':
      syncDrawFish();
      break;
    case 'draw-plant':
      syncDrawPlants();
      break;
    case 'feed':
      feed(place);
      break;
    case 'fxBrightness':
    case 'fx-brightness':
      setBrightness(place ?? storedBrightness());
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- labels

function setHintCopy(code) {
  lang = code;
  document.documentElement.lang = code;
  writeStorage(STORAGE_KEYS.language, code);
  document.title = `Marevo · ${text('tankViewport', code)}`;
  applyCopy(document, code);
  els.hint.textContent = text('firstFishHint', code);
  labelExitFullscreen();
}

function relabel(payload) {
  const code = Array.isArray(payload) ? payload[0] : payload;
  if (typeof code === 'string' && code !== '') setHintCopy(code);
}

// ---------------------------------------------------------------- MarevoTank

const rippleListeners = new Set();

function relayRipple(ripple) {
  for (const listener of [...rippleListeners]) {
    try {
      listener(ripple);
    } catch (error) {
      console.error('Marevo onRipple:', error);
    }
  }
}

function capacity() {
  let stored;
  try {
    stored = session.gameStore.getCapacity?.();
  } catch {
    stored = undefined;
  }
  return Number.isFinite(stored) ? stored : (CAPACITY[state.tier] ?? CAPACITY.mini);
}

const capacityInfo = () => Object.freeze({ tier: state.tier, capacity: capacity() });

function handRoster(list) {
  pendingRoster = null;
  return Promise.resolve()
    .then(() => tank.setFishRoster(list))
    .then(undefined, (error) => {
      fail(error);
      throw error;
    });
}

const marevoTank = Object.freeze({
  getCapacity: capacity,
  getTier: () => state.tier,
  getCapacityInfo: capacityInfo,
  setTankTier(tier) {
    const name = readTier(tier);
    if (!name) throw new Error(UNKNOWN_TIER);
    return changeTankLevel(TIER_LEVEL[name])
      .then((next) => {
        apply(next);
        toast.clear();
        return rendererReady;
      })
      .then(capacityInfo, (error) => {
        fail(error);
        throw error;
      });
  },
  onRipple(callback) {
    if (typeof callback !== 'function') throw new TypeError('onRipple 需要回调函数');
    rippleListeners.add(callback);
    return () => {
      rippleListeners.delete(callback);
    };
  },
  setFishRoster(list) {
    if (!Array.isArray(list)) throw new TypeError('setFishRoster 需要数组');
    const copy = list.map((f) => (isObject(f) ? { ...f } : f));
    pendingRoster = copy;
    const handed = tank ? handRoster(copy) : rendererReady;
    return handed.then(capacityInfo);
  },
  dropFood: (x, z) => (tank ? tank.dropFood(x, z) : 0),
  triggerRipple: (point) => (tank ? tank.triggerRipple(point) : false),
});

// ---------------------------------------------------------------- renderer

async function loadRenderer() {
  try {
    const module = await import('./aquarium.js');
    tank = module.buildAquarium(els.viewport, relayRipple, (id) => openStudio(id), { text: (key) => text(key, lang) });
  } catch (error) {
    tank = null;
    fail(error);
    return null;
  }
  Promise.resolve(tank.loaded).then(undefined, fail);
  tank.setFxBrightness(fxBrightness);
  for (; queuedFeeds > 0; queuedFeeds -= 1) guarded(() => tank.dropFood());
  syncDrawFish();
  guarded(syncDrawPlants);
  guarded(() => tank.setDecor(session.decorStore.items?.() ?? [], null));
  if (pendingRoster) handRoster(pendingRoster).then(undefined, () => {});
  wireCatGlass(tank);
  apply(state);
  tank.setRenderBudget(renderFps);
  evaluateSleep();
  return tank;
}

// ---------------------------------------------------------------- host events

let tracedState = false;

const hostEvents = Object.freeze({
  'tank-state-changed'(payload) {
    apply(payload);
    if (!state.attached) sleeping = false;
    evaluateSleep();
  },
  'render-budget': setBudget,
  'wallpaper-sleep'(payload) {
    sleeping = payload === true;
    tank?.setSleeping(state.powerMode !== 'off' && sleeping);
  },
  'wallpaper-cursor'(payload) {
    if (isObject(payload)) tank?.desktopPointer(payload);
  },
  'mini-wallpaper-cursor'(payload) {
    if (isObject(payload) && isMiniAttached(state)) tank?.miniWallpaperPointer(payload);
  },
  'mini-wallpaper-rect': refreshBackdrop,
  'cat-glass-peer'(payload) {
    catPeer = isObject(payload) ? payload : null;
    if (isMiniAttached(state)) catGlass?.receive(catPeer);
  },
  'onboarding-highlight-tank': highlightTank,
  'vault-progress-changed'() {
    Promise.resolve()
      .then(() => session.gameStore.refreshSnapshot?.())
      .then(undefined, fail);
  },
  'wallpaper-error': fail,
  'language-changed': relabel,
});

async function connectHost() {
  const { native } = globalThis;
  await Promise.all(
    Object.entries(hostEvents).map(([event, handle]) =>
      Promise.resolve()
        .then(() => native.listen(event, (message) => guarded(handle, message?.payload)))
        .then(undefined, fail),
    ),
  );
  const stateReply = invoke('get_tank_state').then((reply) => {
    if (!tracedState) {
      tracedState = true;
      // A development trace that the desktop tests read.
      console.log(`marevo tank-state ${JSON.stringify(reply)}`);
    }
    apply(reply);
  }, fail);
  const budgetReply = invoke('get_render_budget').then(setBudget, fail);
  await Promise.all([stateReply, budgetReply]);
  evaluateSleep();
}

// ---------------------------------------------------------------- controls

function attachWallpaper() {
  if (!hasHost || wallpaperPending || state.attached) return;
  wallpaperPending = true;
  renderHud();
  invoke('set_wallpaper_attachment', { attached: true })
    .then(apply, fail)
    .finally(() => {
      wallpaperPending = false;
      renderHud();
    });
}

function closeApp() {
  if (!hasHost) {
    if (studioPopup && !studioPopup.closed) studioPopup.close();
    showStatus(text('browserCloseHint', lang));
    return;
  }
  els.closeApp.disabled = true;
  invoke('quit_app').then(undefined, (error) => {
    els.closeApp.disabled = false;
    fail(error);
  });
}

function isFeedKey(event) {
  return (
    (event.key === 'f' || event.key === 'F') &&
    !event.defaultPrevented &&
    !event.ctrlKey &&
    !event.altKey &&
    !event.metaKey &&
    !event.repeat &&
    !event.isComposing &&
    !isTextEntry(event.target)
  );
}

function onKeyDown(event) {
  if (event.key === 'Escape') {
    if (event.repeat || state.tier !== 'wallpaper' || state.attached || state.coverage !== 'fullscreen') return;
    event.preventDefault();
    setFullscreen(false);
    return;
  }
  if (isFeedKey(event)) feed();
}

function onStorage(event) {
  if (event.key === STORAGE_KEYS.feed) {
    if (event.newValue !== null) feed(event.newValue);
  } else if (event.key === STORAGE_KEYS.fxBrightness) {
    setBrightness(event.newValue);
  } else if (event.key === STORAGE_KEYS.drawFish || event.key === null) {
    syncDrawFish();
  }
}

function wireControls() {
  els.studioToggle.addEventListener('click', () => openStudio());
  els.fullscreenStudio.addEventListener('click', () => openStudio());
  els.hint.addEventListener('click', () => openStudio('__draw__'));
  els.exitFullscreen.addEventListener('click', () => setFullscreen(state.coverage !== 'fullscreen'));
  for (const button of els.viewGroup.querySelectorAll('[data-view-choice]')) {
    button.addEventListener('click', () => changeViewMode(button.dataset.viewChoice).then(apply, fail));
  }
  els.miniWallpaper.addEventListener('click', attachWallpaper);
  els.fullscreenWallpaper.addEventListener('click', attachWallpaper);
  els.closeApp.addEventListener('click', closeApp);
  window.addEventListener('keydown', onKeyDown);
  window.addEventListener('storage', onStorage);
}

// ---------------------------------------------------------------- roster

function syncRoster() {
  const fish = session.gameStore.tankFish?.();
  const rows = toTankRoster(Array.isArray(fish) ? fish : []);
  const key = JSON.stringify(rows);
  if (key === rosterKey) return;
  rosterKey = key;
  marevoTank.setFishRoster(rows).then(undefined, () => {});
}

// ---------------------------------------------------------------- start-up

lang = resolveLanguage();
if (hasHost) invoke('take_update_notice').then(showUpdateNotice, () => {});

if (FX_MODES.includes(storedBrightness())) fxBrightness = storedBrightness();

const session = createSession({ fail, onSignal: (...args) => guarded(onSignal, ...args) });
guarded(() =>
  session.decorStore.subscribe?.((change) => {
    if (tank) guarded(() => tank.setDecor(change?.items ?? session.decorStore.items?.() ?? [], change?.place ?? null));
  }),
);
Object.defineProperty(window, 'MarevoTank', { value: marevoTank, writable: false, enumerable: true, configurable: false });
wireControls();
syncDrawFish();
renderBody();
renderHud();

rendererReady = loadRenderer();

if (hasHost) connectHost().catch(fail);
else apply(previewTankChange());

setHintCopy(lang);
if (hasHost) {
  invoke('get_language').then(relabel, fail);
}

guarded(() => session.gameStore.subscribe?.(() => guarded(syncRoster)));
Promise.resolve(session.ready).then(() => guarded(syncRoster), fail);

mountRaidOverlay();
