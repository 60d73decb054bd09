// What the tank page and the studio page share: how a tank state from the
// host is accepted and made consistent, how tank changes are made (through
// the host, or in a plain browser through a stored preview state), the
// water sliders, the error line, and the session that relays signals
// between the two windows and keeps the vault and decor stores fresh.
//
// Globals (`native`, `localStorage`, `window`, `BroadcastChannel`) are read
// when used, never at import, so node can import this module.

import { createDecorStore } from './game/decor-store.js';
import { createGachaStore } from './game/store.js';
import { DRAW_PLANT_EVENT } from './game/drawn-plants.js';
import { readStoredJson, writeStoredJson } from './lib/page-storage.js';
import { isCodeText } from './lib/failure.js';
import { guarded, hostApi as host, invoke, listenThenAsk } from './lib/host.js';
import { STORAGE_KEYS } from './lib/storage-keys.js';
import { isTextEntry } from './lib/text-entry.js';
import { failureText, resolveLanguage, text } from './locale.js';

export { invoke };

export const CHANNEL_NAME = 'marevo.m4.studio';

export { DRAW_PLANT_EVENT };
export const UNKNOWN_TIER = '未知鱼缸模式';
const ERROR_TOAST_MS = 4500;

// The maxima are the host's limits for the same keys.
export const sliders = Object.freeze(
  [
    ['wave', '浪花幅度', 2.2, 0.33],
    ['speed', '水波速度', 2, 0.3],
    ['caustic', '焦散亮度', 4, 2],
    ['reflection', '水面反射', 4, 2],
    ['rays', '丁达尔光柱', 4, 2],
  ].map(([key, label, max, initial]) => Object.freeze({ key, label, max, initial })),
);

// Tier names as the host reads them; the level is the position plus one.
export const tiers = Object.freeze(['mini', 'large', 'wallpaper']);
const TIER_ALIASES = Object.freeze({
  mini: 'mini',
  half: 'large',
  large: 'large',
  pro: 'large',
  giant: 'wallpaper',
  ultra: 'wallpaper',
  wallpaper: 'wallpaper',
  wallpaper_giant: 'wallpaper',
});

// The tier a name stands for, or undefined.
export function readTier(name) {
  return typeof name === 'string' && Object.hasOwn(TIER_ALIASES, name) ? TIER_ALIASES[name] : undefined;
}

// Makes a state consistent with its tier. An unreadable tier is the mini
// tank, the tier every start begins with.
export function normalize(state) {
  const source = state && typeof state === 'object' ? state : {};
  const tier = readTier(source.tier) ?? 'mini';
  const giant = tier === 'wallpaper';
  const attached = source.attached === true && (tier === 'mini' || giant);
  let coverage;
  if (attached) coverage = 'desktop';
  else if (!giant) coverage = 'windowed';
  else coverage = source.coverage === 'workarea' ? 'workarea' : 'fullscreen';
  let viewMode;
  if (!giant) viewMode = 'orbit3d';
  else if (attached) viewMode = 'immersive';
  else if (source.viewMode === 'immersive' || source.viewMode === 'orbit3d') viewMode = source.viewMode;
  else viewMode = coverage === 'fullscreen' ? 'immersive' : 'orbit3d';
  const clickThrough = attached || (!giant && source.clickThrough === true);
  return { ...source, tier, attached, coverage, viewMode, clickThrough };
}

// A late or repeated event carries a lower revision; an equal one is
// taken again so a re-sent state still lands.
export function acceptTankState(next, previous) {
  if (!next || typeof next !== 'object') return null;
  const held = previous && typeof previous === 'object' ? previous.revision : -1;
  if (next.revision < held) return null;
  return normalize(next);
}

// ---- the plain-browser channel between the two pages ----

let channel;

function browserChannel() {
  if (channel !== undefined) return channel;
  channel = null;
  try {
    if (typeof globalThis.BroadcastChannel === 'function') {
      channel = new globalThis.BroadcastChannel(CHANNEL_NAME);
      // node keeps a listening channel's process alive; pages have no such call.
      channel.unref?.();
    }
  } catch {
    channel = null;
  }
  return channel;
}

function post(message) {
  const target = browserChannel();
  if (target) target.postMessage(message);
}

// ---- preview state (plain browser only) ----

const PREVIEW_DEFAULTS = Object.freeze({
  tier: 'mini',
  coverage: 'windowed',
  lightMode: 'day',
  clickThrough: false,
  centered: false,
  attached: false,
  tuning: Object.freeze({}),
  revision: 0,
});

function previewFrom(value) {
  const record = value && typeof value === 'object' && !Array.isArray(value) ? value : {};
  const merged = { ...PREVIEW_DEFAULTS, ...record };
  if (!Number.isFinite(merged.revision)) merged.revision = 0;
  if (!merged.tuning || typeof merged.tuning !== 'object') merged.tuning = {};
  return normalize(merged);
}

let previewHeld = null;

// The stored preview wins when it is at least as new as the one in memory,
// so a change made in the other page is picked up.
function currentPreview() {
  if (!previewHeld) previewHeld = previewFrom(null);
  const stored = readStoredJson(STORAGE_KEYS.preview);
  if (stored && typeof stored === 'object') {
    const candidate = previewFrom(stored);
    if (candidate.revision >= previewHeld.revision) previewHeld = candidate;
  }
  return previewHeld;
}

const given = (patch, key) => patch[key] !== undefined;

export function previewTankChange(patch) {
  const current = currentPreview();
  if (!patch || typeof patch !== 'object') return current;

  let next;
  const tier = given(patch, 'tier') ? readTier(patch.tier) : current.tier;
  if (!tier) throw new Error(UNKNOWN_TIER);
  if (tier !== current.tier) {
    const giant = tier === 'wallpaper';
    next = {
      ...current,
      tier,
      attached: false,
      clickThrough: false,
      coverage: giant ? 'fullscreen' : 'windowed',
      viewMode: giant ? 'immersive' : 'orbit3d',
    };
  } else {
    const attached = given(patch, 'attached') ? patch.attached === true : current.attached;
    const wanted = given(patch, 'coverage') ? patch.coverage : current.coverage;
    let coverage;
    if (tier !== 'wallpaper') coverage = 'windowed';
    else if (attached) coverage = 'desktop';
    else coverage = wanted === 'workarea' ? 'workarea' : 'fullscreen';
    let viewMode;
    if (coverage !== current.coverage) viewMode = coverage === 'fullscreen' || coverage === 'desktop' ? 'immersive' : 'orbit3d';
    else viewMode = given(patch, 'viewMode') ? patch.viewMode : current.viewMode;
    next = { ...current, attached, coverage, viewMode };
    for (const key of ['lightMode', 'clickThrough', 'centered', 'tuning']) if (given(patch, key)) next[key] = patch[key];
  }
  const result = normalize({ ...next, revision: current.revision + 1 });
  previewHeld = result;
  writeStoredJson(STORAGE_KEYS.preview, result);
  try {
    post(['tank']);
  } catch {
    // A closed channel: the other page sees the storage event instead.
  }
  return result;
}

export function changeViewMode(viewMode) {
  if (host()) return invoke('set_tank_view_mode', { viewMode });
  return new Promise((resolve) => resolve(previewTankChange({ viewMode })));
}

export function changeTankLevel(level) {
  const tier = Number.isInteger(level) ? tiers[level - 1] : undefined;
  if (!tier) return Promise.reject(new Error(UNKNOWN_TIER));
  if (host()) return invoke('set_tank_tier', { tier });
  return new Promise((resolve) => resolve(previewTankChange({ tier })));
}

export function renderViewModeControls(group, state) {
  if (!group) return;
  group.hidden = readTier(state?.tier) !== 'wallpaper';
  for (const button of group.querySelectorAll('[data-view-choice]')) {
    button.disabled = state?.attached === true;
    button.setAttribute('aria-pressed', String(button.getAttribute('data-view-choice') === state?.viewMode));
  }
}

// A sentence shows as it is; a code is a word for the program, never for
// the user, so it shows as the general failure text. A store's fixed
// sentence shows as its row in the page's language.
function errorText(error, failedText) {
  const known = failureText(error, resolveLanguage());
  if (known !== null) return known;
  const words = error && typeof error === 'object' && typeof error.message === 'string' && error.message ? error.message : String(error);
  return isCodeText(words) ? failedText() : words;
}

// failedText() gives the general failure text in the page's language.
export function createErrorToast(node, prefix = '', failedText = () => text('operationFailed', resolveLanguage())) {
  let timer = null;
  function clear() {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    if (node) node.hidden = true;
  }
  function show(error) {
    console.error(error);
    if (!node) return;
    node.textContent = `${prefix}${errorText(error, failedText)}`;
    node.hidden = false;
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(clear, ERROR_TOAST_MS);
  }
  node?.addEventListener?.('click', clear);
  return Object.freeze({ clear, show });
}

// ---- the session ----
//
// The vault store the session relies on (with the host, the catalog fish
// store over the host's vault unless one is given; an inert stand-in in a
// plain browser):
//   gameStore:  refreshSnapshot() → Promise; setDisplayTier(tier);
//               subscribe(listener) → unsubscribe, called on every change;
//               getCapacity() → number or undefined; tankFish() → array.
// The decor store is the page's own over the shared page storage unless
// one is given.

function inertGameStore() {
  return Object.freeze({
    refreshSnapshot: () => Promise.resolve(),
    setDisplayTier() {},
    subscribe: () => () => {},
    getCapacity: () => undefined,
    tankFish: () => [],
  });
}

// The page storage, or null where merely touching it throws.
function pageStorage() {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

// The signal a local decor event is relayed as: [topic, place], or null
// for a reload the other window caused.
export function decorSignal(event) {
  if (event === 'coins') return ['coins', null];
  if (event && typeof event === 'object') {
    if (event.remote === true) return null;
    return ['decor', event.place ?? null];
  }
  return ['decor', null];
}

function placeNumber(place) {
  if (place === null || place === undefined || place === '') return null;
  const n = Number(place);
  return Number.isFinite(n) ? n : null;
}

// A key press that counts as typing: one fresh character, not a shortcut,
// not an input-method step, not text entry of the page itself.
function isTypingKey(event) {
  return (
    event.isTrusted === true &&
    !event.repeat &&
    !event.isComposing &&
    !event.ctrlKey &&
    !event.altKey &&
    !event.metaKey &&
    typeof event.key === 'string' &&
    Array.from(event.key).length === 1 &&
    !isTextEntry(event.target)
  );
}

export function createSession({ fail, onSignal, gameStore, decorStore } = {}) {
  const report = typeof fail === 'function' ? fail : (error) => console.error(error);
  const notify = typeof onSignal === 'function' ? onSignal : () => {};
  const api = host();
  const games = gameStore ?? (api ? createGachaStore({ mode: 'native', invoke, storage: pageStorage(), shared: true }) : inertGameStore());
  const decor = decorStore ?? createDecorStore({ storage: pageStorage(), shared: true, random: Math.random });
  const win = globalThis.window && typeof globalThis.window.addEventListener === 'function' ? globalThis.window : null;

  // Runs `work`; a throw or a rejected promise goes to `fail`.
  const attempt = (work) => guarded(report, work);

  function signal(topic, place = null, preview = null) {
    if (api) {
      const args = { topic, place: place === null || place === undefined ? null : String(place), preview };
      return invoke('studio_sync', args).then(() => undefined, report);
    }
    return attempt(() => post([topic, place, preview]));
  }

  // Changes that the session's own reloads cause are not relayed: the
  // other window would reload, change, and relay back without end.
  let quiet = 0;
  async function hushed(work) {
    quiet += 1;
    try {
      return await work();
    } finally {
      quiet -= 1;
    }
  }

  let reloading = null;
  let repeat = false;
  function refresh() {
    if (reloading) {
      repeat = true;
      return reloading;
    }
    reloading = (async () => {
      try {
        for (;;) {
          repeat = false;
          try {
            await hushed(() => games.refreshSnapshot());
          } catch (error) {
            report(error);
          }
          if (!repeat) break;
        }
      } finally {
        reloading = null;
      }
    })();
    return reloading;
  }

  function syncTankState(state) {
    const tier = readTier(state?.tier);
    if (!tier) return;
    quiet += 1;
    try {
      games.setDisplayTier(tier);
    } catch (error) {
      report(error);
    } finally {
      quiet -= 1;
    }
  }

  function reloadDecor(topicChanged, place = null) {
    return attempt(() => decor.reload({ remote: true, topicChanged, place }));
  }

  function drawPlantChanged(place) {
    notify('draw-plant', place);
    if (!win) return;
    const detail = place ?? null;
    const event =
      typeof globalThis.CustomEvent === 'function'
        ? new globalThis.CustomEvent(DRAW_PLANT_EVENT, { detail })
        : Object.assign(new Event(DRAW_PLANT_EVENT), { detail });
    win.dispatchEvent(event);
  }

  function receive(message) {
    if (!Array.isArray(message) || typeof message[0] !== 'string') return;
    const [topic, place = null, preview = null] = message;
    if (topic === 'decor' || topic === 'coins') reloadDecor(topic === 'decor', placeNumber(place));
    else if (topic === 'fish') refresh();
    else if (topic === 'draw-plant') drawPlantChanged(place);
    else notify(topic, place, preview);
  }

  attempt(() =>
    games.subscribe(() => {
      if (quiet === 0) signal('fish');
    }),
  );
  attempt(() =>
    decor.subscribe((event) => {
      const relayed = decorSignal(event);
      if (relayed) signal(...relayed);
    }),
  );

  const vaultKey = api ? STORAGE_KEYS.presentation : STORAGE_KEYS.sandbox;
  if (win) {
    win.addEventListener('storage', (event) => {
      const key = event.key;
      if (key === STORAGE_KEYS.decor) reloadDecor(false);
      else if (key === STORAGE_KEYS.drawPlant || key === null || key === undefined) drawPlantChanged(null);
      else if (key === vaultKey) refresh();
      else if (!api && key === STORAGE_KEYS.preview) notify('tank');
    });
    win.addEventListener('focus', () => {
      reloadDecor(true);
      drawPlantChanged(null);
      refresh();
    });
    win.addEventListener('keydown', (event) => {
      if (isTypingKey(event)) attempt(() => decor.credit(1));
    });
  }

  let ready;
  if (api) ready = listenThenAsk({ 'studio-sync': receive }, refresh, report);
  else {
    const target = browserChannel();
    if (target) target.addEventListener('message', (event) => receive(event.data));
    ready = Promise.resolve().then(() => refresh());
  }

  // One refresh of the vault store, answered as the store answers it (its
  // failure too); like the session's own, it is not relayed to the other
  // window.
  const refreshStore = () => hushed(() => games.refreshSnapshot());

  return Object.freeze({ signal, ready, gameStore: games, decorStore: decor, syncTankState, refreshStore });
}
