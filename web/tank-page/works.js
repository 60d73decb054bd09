// The drawn fish and drawn plants the tank shows, read from the records the
// studio writes. A later format may carry more; anything unreadable counts as
// no work, and one bad entry never hides the others.
import { readStoredJson } from '../lib/page-storage.js';
import { STORAGE_KEYS } from '../lib/storage-keys.js';

const MAX_WORKS = 20;

export const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const isPng = (value) => typeof value === 'string' && value.startsWith('data:image/png;base64,');
const isImage = (value) => typeof value === 'string' && value.startsWith('data:image/');
const finiteOr = (value, fallback) => (Number.isFinite(value) ? value : fallback);

function imageMap(value, accept) {
  const out = {};
  if (!isObject(value)) return out;
  for (const [key, url] of Object.entries(value)) if (accept(url)) out[key] = url;
  return out;
}

const DRAW_FISH_ID = /^draw-[A-Za-z0-9_-]{1,72}$/;

function readEyes(value) {
  if (!Array.isArray(value)) return [];
  return value
    .filter((e) => isObject(e) && [e.x, e.y, e.rx, e.ry].every(Number.isFinite) && e.rx > 0 && e.ry > 0)
    .slice(0, 32)
    .map(({ x, y, rx, ry }) => ({ x, y, rx, ry }));
}

function readDrawnFish(entry) {
  if (!isObject(entry) || typeof entry.id !== 'string' || !DRAW_FISH_ID.test(entry.id)) return null;
  if (!isPng(entry.png) || (entry.size !== 'small' && entry.size !== 'medium')) return null;
  const fish = {
    id: entry.id,
    name: typeof entry.name === 'string' ? entry.name.trim() : '',
    png: entry.png,
    size: entry.size,
    inTank: entry.inTank === true,
    fx: imageMap(entry.fx, isPng),
  };
  if (isPng(entry.inkMap)) {
    fish.inkMap = entry.inkMap;
    if (isObject(entry.inkStats)) fish.inkStats = entry.inkStats;
  }
  const eyes = readEyes(entry.eyes);
  if (eyes.length > 0) fish.eyes = eyes;
  return fish;
}

// The drawn fish that swim in the tank (the legacy ink bag is not read).
export function drawnFishInTank() {
  const record = readStoredJson(STORAGE_KEYS.drawFish);
  const entries = isObject(record) && Array.isArray(record.fish) ? record.fish : [];
  const seen = new Set();
  const kept = [];
  for (const entry of entries) {
    if (kept.length === MAX_WORKS) break;
    const fish = readDrawnFish(entry);
    if (!fish || seen.has(fish.id)) continue;
    seen.add(fish.id);
    kept.push(fish);
  }
  return kept.filter((fish) => fish.inTank);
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
