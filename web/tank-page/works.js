// The drawn fish and drawn plants the tank shows, read from the records the
// studio writes. Fish are read with the drawing model's own validators;
// plants leniently. Anything unreadable counts as no work, and one bad entry
// never hides the others.
import { readDrawState } from '../fish-lab/draw-model.js';
import { readStorage, readStoredJson } from '../lib/page-storage.js';
import { STORAGE_KEYS } from '../lib/storage-keys.js';

const MAX_WORKS = 20;

export const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const isImage = (value) => typeof value === 'string' && value.startsWith('data:image/');
const finiteOr = (value, fallback) => (Number.isFinite(value) ? value : fallback);

function imageMap(value, accept) {
  const out = {};
  if (!isObject(value)) return out;
  for (const [key, url] of Object.entries(value)) if (accept(url)) out[key] = url;
  return out;
}

// The drawn fish that swim in the tank (the legacy ink bag is not read).
export function drawnFishInTank() {
  return readDrawState(readStorage(STORAGE_KEYS.drawFish), { legacyBag: false }).fish.filter((fish) => fish.inTank);
}

function readPose(value) {
  const pose = isObject(value) ? value : {};
  const scale = finiteOr(pose.scale, 1);
  return { x: finiteOr(pose.x, 0), z: finiteOr(pose.z, 0), yaw: finiteOr(pose.yaw, 0), scale: scale > 0 ? scale : 1 };
}

// The drawn plants in the tank that have a picture, read leniently.
export function drawnPlantsInTank() {
  const record = readStoredJson(STORAGE_KEYS.drawPlant);
  const entries = isObject(record) && Array.isArray(record.items) ? record.items : [];
  const seen = new Set();
  const kept = [];
  for (const entry of entries) {
    if (kept.length === MAX_WORKS) break;
    if (!isObject(entry) || typeof entry.id !== 'string') continue;
    const id = entry.id.trim();
    if (!id || seen.has(id)) continue;
    seen.add(id);
    kept.push({
      id,
      name: typeof entry.name === 'string' ? entry.name.trim().slice(0, 40) : '',
      png: isImage(entry.png) ? entry.png : '',
      fx: imageMap(entry.fx, isImage),
      aspect: Number.isFinite(entry.aspect) && entry.aspect > 0 ? entry.aspect : 1,
      sway: entry.sway !== false,
      inTank: entry.inTank === true,
      pose: readPose(entry.pose),
      updatedAt: finiteOr(entry.updatedAt, 0),
    });
  }
  return kept.filter((plant) => plant.inTank && plant.png);
}
