// The decor store of a page: the decor record in memory, kept in the page
// storage the two windows share. A shared store reads the record again
// before every operation and writes it after every change, so both windows
// work on the newest layout. Writes that fail are dropped: the page goes on
// with the data it holds.
//
// Subscribers hear "coins", "pack", {place: id}, {adjust: id}, "layout",
// and for a reload the other window caused {remote: true, place, topicChanged}.
import { STORAGE_KEYS } from '../lib/storage-keys.js';
import { MAX_COINS, MAX_ITEM_ID, PACK_SIZE, copyAquascape, defaultAquascape, lockedIds, nextIdOf, readAquascape } from './aquascape.js';
import { DECOR, DECOR_KINDS, RARITIES, normalizePlacement, placementEdge } from './decor.js';
import { findSpot, placedFootprints } from './decor-spot.js';
import { plantsInTank, readDrawPlants } from './drawn-plants.js';

export const PACK_PRICE = 500;
export const NOT_ENOUGH_COINS = '鱼币不足。';
export const NO_FREE_IDS = '造景编号已用尽，无法再拆造景包。';

const DECOR_ROOM = 0.035;
const DECOR_PREFERRED_Z = 0.55;
// Upper bounds of r = random × 100 for each rarity but the last.
const RARITY_BELOW = Object.freeze({ common: 62, rare: 88, epic: 98 });

export function rarityFor(r) {
  return RARITIES.find((rarity) => r < (RARITY_BELOW[rarity] ?? Infinity));
}

function pick(list, random) {
  return list[Math.min(list.length - 1, Math.max(0, Math.floor(random() * list.length)))];
}

export function drawPackKind(random) {
  const rarity = rarityFor(random() * 100);
  return pick(
    DECOR_KINDS.filter((kind) => DECOR[kind].rarity === rarity),
    random,
  );
}

const POSE_KEYS = Object.freeze(['x', 'z', 'yaw', 'scale']);
const samePose = (a, b) => POSE_KEYS.every((key) => a[key] === b[key]);

export function createDecorStore({ storage = null, shared = false, random = Math.random } = {}) {
  const key = STORAGE_KEYS.decor;
  const listeners = new Set();
  let data = defaultAquascape();
  // The stored text last read or written: the same text is not read twice.
  let known = null;

  function load() {
    let text;
    try {
      text = storage ? storage.getItem(key) : null;
    } catch {
      return;
    }
    if (typeof text !== 'string' || text === known) return;
    known = text;
    let parsed;
    try {
      parsed = JSON.parse(text);
    } catch {
      return;
    }
    data = readAquascape(parsed) ?? data;
  }

  function save() {
    if (!storage) return;
    const text = JSON.stringify(data);
    try {
      storage.setItem(key, text);
      known = text;
    } catch {
      // Kept in memory; the next successful write carries it.
    }
  }

  function emit(event) {
    for (const listener of [...listeners]) {
      try {
        listener(event);
      } catch (error) {
        console.error(error);
      }
    }
  }

  const begin = () => {
    if (shared) load();
  };
  function commit(event) {
    data.nextId = nextIdOf(data.items);
    if (shared) save();
    emit(event);
  }

  const itemOf = (id) => data.items.find((item) => item.id === id);
  // A placed item that is not waiting in a pack.
  const placedItem = (id) => {
    const item = itemOf(id);
    return item && item.pose && !lockedIds(data).has(id) ? item : null;
  };

  function plantsOnSand() {
    return plantsInTank(readDrawPlants(storage).items);
  }

  load();

  return Object.freeze({
    read() {
      begin();
      return copyAquascape(data);
    },
    flush: save,
    reload(event) {
      load();
      if (event?.remote === true) emit({ remote: true, place: event.place ?? null, topicChanged: event.topicChanged === true });
      else emit('layout');
    },
    subscribe(listener) {
      if (typeof listener !== 'function') return () => {};
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    credit(count) {
      if (!Number.isSafeInteger(count) || count <= 0) return false;
      begin();
      if (data.coins >= MAX_COINS) return false;
      data.coins = Math.min(MAX_COINS, data.coins + count);
      commit('coins');
      return true;
    },
    // → the new pack's ids, or null while a pack is still open; a refusal
    // throws its text and changes nothing.
    buy() {
      begin();
      if (data.pending) return null;
      if (data.coins < PACK_PRICE) throw new RangeError(NOT_ENOUGH_COINS);
      const first = nextIdOf(data.items);
      // Ids past the maximum would be dropped by the next read, coins and all.
      if (first + PACK_SIZE - 1 > MAX_ITEM_ID) throw new RangeError(NO_FREE_IDS);
      const ids = Array.from({ length: PACK_SIZE }, (_, i) => first + i);
      data.coins -= PACK_PRICE;
      for (const id of ids) data.items.push({ id, kind: drawPackKind(random), pose: null });
      data.pending = { ids, shown: 0 };
      commit('pack');
      return [...ids];
    },
    reveal() {
      begin();
      if (!data.pending || data.pending.shown >= PACK_SIZE) return false;
      data.pending.shown += 1;
      commit('pack');
      return true;
    },
    finish() {
      begin();
      if (!data.pending || data.pending.shown < PACK_SIZE) return false;
      data.pending = null;
      commit('pack');
      return true;
    },
    place(id) {
      begin();
      const item = itemOf(id);
      if (!item || item.pose || lockedIds(data).has(id)) return false;
      const placed = placedFootprints([...data.items, ...plantsOnSand()]);
      const spot = findSpot(placed, {
        radius: DECOR[item.kind].radius,
        edge: placementEdge(item.kind, 1),
        minRoom: DECOR_ROOM,
        preferZ: DECOR_PREFERRED_Z,
      });
      if (!spot) return false;
      item.pose = normalizePlacement(item.kind, { x: spot.x, z: spot.z, yaw: 0, scale: 1 });
      commit({ place: id });
      return true;
    },
    // patch: any of {x, z, yaw, scale}; the pose stays on the sand.
    adjust(id, patch) {
      begin();
      const item = placedItem(id);
      if (!item) return false;
      const given = {};
      for (const name of POSE_KEYS) if (patch && patch[name] !== undefined) given[name] = patch[name];
      const pose = normalizePlacement(item.kind, { ...item.pose, ...given });
      if (samePose(pose, item.pose)) return false;
      item.pose = pose;
      commit({ adjust: id });
      return true;
    },
    stow(id) {
      begin();
      const item = placedItem(id);
      if (!item) return false;
      item.pose = null;
      commit('layout');
      return true;
    },
  });
}
