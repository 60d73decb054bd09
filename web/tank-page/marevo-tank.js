// `MarevoTank`, the frozen object through which other modules reach the
// tank: its tier and capacity, the tier change, ripples, the fish roster,
// food.
import { UNKNOWN_TIER, changeTankLevel, readTier } from '../studio-session.js';
import { reportFishCount } from './drawn-works.js';
import { toTankRoster } from './seams.js';
import { apply } from './tank-state.js';
import { isRecord } from '../lib/record.js';

const CAPACITY = Object.freeze({ mini: 10, large: 25, wallpaper: 50 });
const TIER_LEVEL = Object.freeze({ mini: 1, large: 2, wallpaper: 3 });

// Hands every ripple of the renderer to the listeners; a throwing listener
// does not stop the others.
export function relayRipple(page, ripple) {
  for (const listener of [...page.rippleListeners]) {
    try {
      listener(ripple);
    } catch (error) {
      console.error('Marevo onRipple:', error);
    }
  }
}

function capacity(page) {
  let stored;
  try {
    stored = page.session.gameStore.getCapacity?.();
  } catch {
    stored = undefined;
  }
  return Number.isFinite(stored) ? stored : (CAPACITY[page.state.tier] ?? CAPACITY.mini);
}

const capacityInfo = (page) => Object.freeze({ tier: page.state.tier, capacity: capacity(page) });

// The tray hears the new count once catalog fish may have come or gone.
export function handRoster(page, list) {
  page.pendingRoster = null;
  const handle = page.tank;
  const touches = list.length > 0 || page.rosterShown === true;
  page.rosterShown = list.length > 0;
  const report = () => {
    if (touches) reportFishCount(page, handle);
  };
  return Promise.resolve()
    .then(() => handle.setFishRoster(list))
    .then(
      (count) => {
        report();
        return count;
      },
      (error) => {
        report();
        page.fail(error);
        throw error;
      },
    );
}

export function createMarevoTank(page) {
  return Object.freeze({
    getCapacity: () => capacity(page),
    getTier: () => page.state.tier,
    getCapacityInfo: () => capacityInfo(page),
    setTankTier(tier) {
      const name = readTier(tier);
      if (!name) throw new Error(UNKNOWN_TIER);
      return changeTankLevel(TIER_LEVEL[name])
        .then((next) => {
          apply(page, next);
          page.toast.clear();
          return page.rendererReady;
        })
        .then(
          () => capacityInfo(page),
          (error) => {
            page.fail(error);
            throw error;
          },
        );
    },
    onRipple(callback) {
      if (typeof callback !== 'function') throw new TypeError('onRipple 需要回调函数');
      page.rippleListeners.add(callback);
      return () => {
        page.rippleListeners.delete(callback);
      };
    },
    setFishRoster(list) {
      if (!Array.isArray(list)) throw new TypeError('setFishRoster 需要数组');
      const copy = list.map((f) => (isRecord(f) ? { ...f } : f));
      page.pendingRoster = copy;
      const handed = page.tank ? handRoster(page, copy) : page.rendererReady;
      return handed.then(() => capacityInfo(page));
    },
    dropFood: (x, z) => (page.tank ? page.tank.dropFood(x, z) : 0),
    triggerRipple: (point) => (page.tank ? page.tank.triggerRipple(point) : false),
  });
}

// The vault store's tank fish, handed over when they change.
export function syncRoster(page, marevoTank) {
  const fish = page.session.gameStore.tankFish?.();
  const rows = toTankRoster(Array.isArray(fish) ? fish : []);
  const key = JSON.stringify(rows);
  if (key === page.rosterKey) return;
  page.rosterKey = key;
  marevoTank.setFishRoster(rows).then(undefined, () => {});
}

// Installs it on window, fixed for the page's life.
export function installMarevoTank(page) {
  const marevoTank = createMarevoTank(page);
  Object.defineProperty(window, 'MarevoTank', { value: marevoTank, writable: false, enumerable: true, configurable: false });
  return marevoTank;
}
