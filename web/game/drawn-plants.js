// The drawn-plant record as the tank and the decor panel see it: a lenient
// reader that keeps every usable row, a writer that merges its changes over
// the stored entries (so fields this build does not know survive), and the
// automatic spot of a plant put into the tank.
import { STORAGE_KEYS } from '../lib/storage-keys.js';
import { drawnPlantAspect, drawnPlantEdge, drawnPlantRadius, normalizeDrawPlantPose } from './decor.js';
import { findSpot, placedFootprints } from './decor-spot.js';
import { isRecord } from '../lib/record.js';

// Tells other modules of the same page that the drawn plants changed
// (detail: the plant's id, or null).
export const DRAW_PLANT_EVENT = 'marevo:draw-plant';

const NAME_LIMIT = 40;
const PLANT_ROOM = 0.02;
const PLANT_PREFERRED_Z = 0.35;

const isImage = (value) => typeof value === 'string' && value.startsWith('data:image/');

function storedText(source) {
  if (typeof source === 'string' || source === null || source === undefined) return source ?? null;
  try {
    return typeof source.getItem === 'function' ? source.getItem(STORAGE_KEYS.drawPlant) : null;
  } catch {
    return null;
  }
}

// The stored object, or null for nothing stored or bad text.
function storedObject(source) {
  const text = storedText(source);
  if (typeof text !== 'string') return null;
  try {
    const value = JSON.parse(text);
    return isRecord(value) ? value : null;
  } catch {
    return null;
  }
}

const entryId = (entry) => (isRecord(entry) && typeof entry.id === 'string' ? entry.id.trim() : '');

function readName(value) {
  return typeof value === 'string' ? Array.from(value.trim()).slice(0, NAME_LIMIT).join('') : '';
}

function readEffects(value) {
  const out = {};
  if (!isRecord(value)) return out;
  for (const [name, url] of Object.entries(value)) if (isImage(url)) out[name] = url;
  return out;
}

function readPlant(entry, id) {
  const aspect = drawnPlantAspect(entry.aspect);
  return {
    id,
    name: readName(entry.name),
    png: isImage(entry.png) ? entry.png : '',
    fx: readEffects(entry.fx),
    aspect,
    sway: entry.sway !== false,
    inTank: entry.inTank === true,
    pose: normalizeDrawPlantPose(entry.pose, aspect),
    updatedAt: Number.isFinite(entry.updatedAt) ? entry.updatedAt : 0,
  };
}

function readItems(record) {
  const entries = Array.isArray(record?.items) ? record.items : [];
  const seen = new Set();
  const items = [];
  for (const entry of entries) {
    const id = entryId(entry);
    if (!id || seen.has(id)) continue;
    seen.add(id);
    items.push(readPlant(entry, id));
  }
  return items;
}

const versionOf = (record) => (record && record.version !== undefined ? record.version : 1);

// source: the record's text, or a storage holding it → {version, items}.
export function readDrawPlants(source) {
  const record = storedObject(source);
  return { version: versionOf(record), items: readItems(record) };
}

// updater(items) → the items to keep, changed as wished. Each returned item
// goes over the stored entry of its id; entries it left out are removed.
// A storage failure is thrown to the caller.
export function writeDrawPlants(storage, updater) {
  const record = storedObject(storage) ?? { version: 1, items: [] };
  const stored = new Map();
  for (const entry of Array.isArray(record.items) ? record.items : []) {
    const id = entryId(entry);
    if (id && !stored.has(id)) stored.set(id, entry);
  }
  const next = updater(readItems(record));
  const items = [];
  for (const item of Array.isArray(next) ? next : []) {
    const id = entryId(item);
    if (!id) continue;
    items.push({ ...(stored.get(id) ?? {}), ...item, id });
  }
  const written = { ...record, version: versionOf(record), items };
  storage.setItem(STORAGE_KEYS.drawPlant, JSON.stringify(written));
  return { version: written.version, items: readItems(written) };
}

// The drawn plants standing in the tank: in the tank and with a picture.
export function plantsInTank(items) {
  return items.filter((plant) => plant.inTank && plant.png);
}

// placed: decor items {kind, pose} and plants {aspect, pose} already in the
// tank (the plant itself is skipped); → the plant's pose at its spot, or at
// the centre when the sand is full. The plant keeps its yaw and scale.
export function findDrawPlantSpot(placed, plant) {
  const aspect = drawnPlantAspect(plant?.aspect);
  const pose = normalizeDrawPlantPose(plant?.pose, aspect);
  const others = (Array.isArray(placed) ? placed : []).filter((entry) => entry !== plant && (plant?.id === undefined || entry?.id !== plant.id));
  const spot = findSpot(placedFootprints(others), {
    radius: drawnPlantRadius(aspect),
    edge: drawnPlantEdge(aspect, pose.scale),
    minRoom: PLANT_ROOM,
    preferZ: PLANT_PREFERRED_Z,
  });
  return normalizeDrawPlantPose({ ...pose, x: spot?.x ?? 0, z: spot?.z ?? 0 }, aspect);
}
