// The decor record "marevo.m25.aquascape.v2": the decor coins, the decor
// items with their poses on the sand, and an opened pack whose cards are
// turned one by one. Reading is lenient: what cannot be used is dropped,
// and a record that cannot be read at all leaves the caller's data alone.
import { isDecorKind, normalizePlacement } from './decor.js';
import { isRecord } from '../lib/record.js';

export const MAX_COINS = 1_000_000;
export const MAX_ITEM_ID = 999_999_999;
export const PACK_SIZE = 3;

const isItemId = (id) => Number.isInteger(id) && id >= 1 && id <= MAX_ITEM_ID;

// The starting scape: [kind, x, z, yaw, scale].
const STARTING_SCAPE = Object.freeze([
  ['azalea_driftwood', -1.05, -0.45, 0.35, 1.4],
  ['seiryu_rock_s', 0.75, 0, -0.4, 1.4],
  ['seiryu_rock_s', 1.4, 0.55, 0.9, 1],
  ['vallisneria_tuft', -1.5, -1.4, 0.2, 1.4],
  ['red_rotala', 1.15, -1.3, 0.3, 1.4],
  ['glass_diffuser', -1.65, -0.8, 0, 1],
]);

export function nextIdOf(items) {
  return items.reduce((top, item) => Math.max(top, item.id), 0) + 1;
}

export function defaultAquascape() {
  const items = STARTING_SCAPE.map(([kind, x, z, yaw, scale], i) => ({ id: i + 1, kind, pose: normalizePlacement(kind, { x, z, yaw, scale }) }));
  return { coins: 500, items, nextId: nextIdOf(items), pending: null };
}

export function readCoins(value) {
  return Number.isFinite(value) ? Math.floor(Math.min(MAX_COINS, Math.max(0, value))) : 0;
}

function readItems(list) {
  const seen = new Set();
  const items = [];
  for (const entry of list) {
    if (!isRecord(entry) || !isItemId(entry.id) || !isDecorKind(entry.kind) || seen.has(entry.id)) continue;
    seen.add(entry.id);
    items.push({ id: entry.id, kind: entry.kind, pose: isRecord(entry.pose) ? normalizePlacement(entry.kind, entry.pose) : null });
  }
  return items;
}

function readPending(value, items) {
  if (!isRecord(value) || !Array.isArray(value.ids) || value.ids.length !== PACK_SIZE) return null;
  const { ids, shown } = value;
  if (!Number.isInteger(shown) || shown < 0 || shown > PACK_SIZE) return null;
  if (new Set(ids).size !== PACK_SIZE || !ids.every((id) => items.some((item) => item.id === id))) return null;
  return { ids: [...ids], shown };
}

// The parsed record → the store's data, or null when it is not a record.
export function readAquascape(value) {
  if (!isRecord(value) || !Array.isArray(value.items)) return null;
  const items = readItems(value.items);
  return { coins: readCoins(value.coins), items, nextId: nextIdOf(items), pending: readPending(value.pending, items) };
}

// Items of the pack not shown yet: not listed, not placeable.
export function lockedIds(data) {
  const pending = data.pending;
  return new Set(pending ? pending.ids.slice(pending.shown) : []);
}

export function copyAquascape(data) {
  return {
    coins: data.coins,
    items: data.items.map((item) => ({ id: item.id, kind: item.kind, pose: item.pose ? { ...item.pose } : null })),
    nextId: data.nextId,
    pending: data.pending ? { ids: [...data.pending.ids], shown: data.pending.shown } : null,
  };
}
