// The stored records of finished works: one drawn-fish record and one
// drawn-plant record in the page storage both windows share. Every read
// validates each entry; an entry that does not validate is skipped and
// never hides the others.
import { inkWallet } from '../../game/fx-brushes.js';
import { INK_BY_ID, INK_CATALOG, migrateInkBag } from '../ink-catalog.js';
import { isPngDataUrl } from './data-url.js';
import { makeInkStats } from './ink-grid.js';
import { FISH_IMAGE_LIMIT, MAX_FISH, MAX_PLANTS, PLANT_IMAGE_LIMIT } from './limits.js';
import { isRecord } from '../../lib/record.js';

export const INVALID_FISH = '自画鱼资料无效。';
export const INVALID_PLANT = '自画水草资料无效。';

const FISH_ID = /^draw-[A-Za-z0-9_-]{1,72}$/;
const PLANT_ID = /^plant-[A-Za-z0-9_-]{1,72}$/;
const MAX_EYES = 32;
// Characters 22-53 of a PNG data URL: signature, header length, "IHDR",
// width and height. An ink map must match its art there.
const HEADER_CHARS = [22, 54];

const isFraction = (n) => Number.isFinite(n) && n >= 0 && n <= 1;

function readName(value) {
  if (typeof value !== 'string') return null;
  const name = value.trim();
  const length = [...name].length;
  return length >= 1 && length <= 40 ? name : null;
}

// Per-ink masks of older works, under catalog ids or earlier ink names.
function readMasks(value, limit) {
  const masks = {};
  if (!isRecord(value)) return masks;
  for (const [key, url] of Object.entries(value)) {
    const known = Object.hasOwn(INK_BY_ID, key) || Object.hasOwn(INK_CATALOG.legacyMap, key);
    if (known && isPngDataUrl(url, limit)) masks[key] = url;
  }
  return masks;
}

const headerOf = (url) => url.slice(...HEADER_CHARS);

// The ink map and the statistics rebuilt from their stored pixels; both go
// when the map does not belong to the art.
function readInk(entry, png, limit) {
  const { inkMap, inkStats } = entry;
  if (!isPngDataUrl(inkMap, limit) || headerOf(inkMap) !== headerOf(png)) return {};
  const out = { inkMap };
  if (isRecord(inkStats) && Number.isFinite(inkStats.totalPixels) && inkStats.totalPixels > 0) {
    const amounts = {};
    if (isRecord(inkStats.byInk)) {
      for (const [id, stat] of Object.entries(inkStats.byInk)) {
        const pixels = isRecord(stat) ? stat.pixels : undefined;
        if (Object.hasOwn(INK_BY_ID, id) && Number.isFinite(pixels) && pixels > 0) amounts[id] = pixels;
      }
    }
    out.inkStats = makeInkStats(inkStats.totalPixels, amounts);
  }
  return out;
}

function readEyes(value) {
  if (!Array.isArray(value)) return [];
  const eyes = [];
  for (const eye of value) {
    if (eyes.length === MAX_EYES) break;
    if (!isRecord(eye)) continue;
    const { x, y, rx, ry } = eye;
    if ([x, y, rx, ry].every(isFraction) && rx > 0 && ry > 0) eyes.push({ x, y, rx, ry });
  }
  return eyes;
}

// The entry as this build stores it; throws a TypeError when it is not a
// drawn fish.
export function validateDrawFish(value) {
  const fail = () => {
    throw new TypeError(INVALID_FISH);
  };
  if (!isRecord(value)) fail();
  const { id, png, size, inTank } = value;
  const name = readName(value.name);
  if (typeof id !== 'string' || !FISH_ID.test(id) || name === null) fail();
  if (!isPngDataUrl(png, FISH_IMAGE_LIMIT) || (size !== 'small' && size !== 'medium')) fail();
  if (typeof inTank !== 'boolean') fail();
  const fish = { id, name, png, size, inTank, fx: readMasks(value.fx, FISH_IMAGE_LIMIT), ...readInk(value, png, FISH_IMAGE_LIMIT) };
  const eyes = readEyes(value.eyes);
  if (eyes.length > 0) fish.eyes = eyes;
  return fish;
}

function readPose(value) {
  if (!isRecord(value)) return null;
  const { x, z, yaw, scale } = value;
  return [x, z, yaw, scale].every(Number.isFinite) && scale > 0 ? { x, z, yaw, scale } : null;
}

// The entry as this build stores it; throws a TypeError when it is not a
// drawn plant.
export function validateDrawPlant(value) {
  const fail = () => {
    throw new TypeError(INVALID_PLANT);
  };
  if (!isRecord(value)) fail();
  const { id, png, sway, inTank, updatedAt } = value;
  const name = readName(value.name);
  if (typeof id !== 'string' || !PLANT_ID.test(id) || name === null) fail();
  if (!isPngDataUrl(png, PLANT_IMAGE_LIMIT)) fail();
  const aspect = Number.isFinite(value.aspect) ? Math.round(value.aspect * 10000) / 10000 : NaN;
  const pose = readPose(value.pose);
  if (!(aspect > 0) || typeof sway !== 'boolean' || typeof inTank !== 'boolean' || pose === null) fail();
  if (!Number.isFinite(updatedAt) || updatedAt < 0) fail();
  return {
    id,
    name,
    png,
    fx: readMasks(value.fx, PLANT_IMAGE_LIMIT),
    ...readInk(value, png, PLANT_IMAGE_LIMIT),
    aspect,
    sway,
    inTank,
    pose,
    updatedAt,
  };
}

export function parseRecord(text) {
  if (typeof text !== 'string') return {};
  try {
    const value = JSON.parse(text);
    return isRecord(value) ? value : {};
  } catch {
    return {};
  }
}

// The stored list split into the works this build shows (at most limit,
// first of each id) and the places of those it does not; writers keep the
// latter as they are.
export function splitWorks(list, validate, limit) {
  const entries = Array.isArray(list) ? list : [];
  const works = [];
  const shownAt = [];
  const seen = new Set();
  entries.forEach((entry, at) => {
    if (works.length === limit) return;
    let work;
    try {
      work = validate(entry);
    } catch {
      return;
    }
    if (seen.has(work.id)) return;
    seen.add(work.id);
    works.push(work);
    shownAt.push(at);
  });
  return { entries, works, shownAt };
}

// The drawn-fish record: the ink wallet view of what is stored beside the
// fish, the legacy ink bag in catalog ids (unless legacyBag is false) and
// the fish that validate.
export function readDrawState(json, { legacyBag = true } = {}) {
  const raw = parseRecord(json);
  return drawStateOf(raw, splitDrawFish(raw).works, { legacyBag });
}

// The fish of a parsed drawn-fish record, split as readers and writers see them.
export const splitDrawFish = (raw) => splitWorks(raw.fish, validateDrawFish, MAX_FISH);

// readDrawState of a parsed record whose fish were split already.
export function drawStateOf(raw, fish, { legacyBag = true } = {}) {
  const bag = legacyBag ? migrateInkBag(raw.bag) : {};
  return { ...inkWallet(raw), bag, fish };
}

// The same record's ink alone (wallet view and legacy bag), for a reader
// that never shows the fish: their pictures are not checked.
export function readDrawWallet(json) {
  const raw = parseRecord(json);
  return { ...inkWallet(raw), bag: migrateInkBag(raw.bag) };
}

// The drawn-plant record; another version reads as empty.
export function readPlantState(json) {
  const raw = parseRecord(json);
  if (raw.version !== 1 || !Array.isArray(raw.items)) return { version: 1, items: [] };
  return { version: 1, items: splitWorks(raw.items, validateDrawPlant, MAX_PLANTS).works };
}
