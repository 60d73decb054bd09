// The page-free rules of exporting and saving a work: the art's size, the
// sizes its PNG and ink map are shrunk to, the eyes as fractions of the art,
// the ink a save pays and the id of a new work.
import { INK_CATALOG } from '../ink-catalog.js';

export const MAX_URL = 400_000;
export const INKED_TARGET = 260_000;
export const PLAIN_TARGET = 220_000;
export const SMALLEST_SIDE = 96;
export const SHRINK = 0.8;
export const BAG_SLACK = 1e-9;

const START_LIMITS = Object.freeze({ fish: { w: 640, h: 480 }, plant: { w: 768, h: 540 } });

export function startScale(mode, box) {
  const limit = START_LIMITS[mode] ?? START_LIMITS.fish;
  return Math.min(1, limit.w / box.w, limit.h / box.h);
}

export const pngTarget = (inked) => Math.min(MAX_URL, inked ? INKED_TARGET : PLAIN_TARGET);

const sideAt = (length, scale) => Math.max(1, Math.round(length * scale));

// Finds the output size: render(w, h) answers the PNG data URL at that size,
// encodeMap(w, h) the ink map's (only called for inked work). Shrinks by 0.8
// while the PNG is over its target or the map over 400,000 characters, and
// stops once both sides are at most 96 pixels.
export function shrinkToTarget({ box, scale, inked, render, encodeMap }) {
  const target = pngTarget(inked);
  let s = scale;
  for (;;) {
    let w = sideAt(box.w, s);
    let h = sideAt(box.h, s);
    let png = render(w, h);
    while (png.length > target && (w > SMALLEST_SIDE || h > SMALLEST_SIDE)) {
      s *= SHRINK;
      w = sideAt(box.w, s);
      h = sideAt(box.h, s);
      png = render(w, h);
    }
    if (!inked) return { width: w, height: h, scale: s, png, inkMap: null };
    const inkMap = encodeMap(w, h);
    if (inkMap.length <= MAX_URL || (w <= SMALLEST_SIDE && h <= SMALLEST_SIDE)) return { width: w, height: h, scale: s, png, inkMap };
    s *= SHRINK;
  }
}

const fraction = (v) => Math.min(1, Math.max(0, v));

// Eyes in board pixels -> fractions of the art box; a left-facing fish is
// stored mirrored, so its eyes are too. Radii never reach 0.
export function eyeFractions(eyes, box, mirror) {
  if (!Array.isArray(eyes) || !box || !(box.w > 0) || !(box.h > 0)) return [];
  return eyes.map((eye) => {
    const x = (eye.x - box.x) / box.w;
    return {
      x: fraction(mirror ? 1 - x : x),
      y: fraction((eye.y - box.y) / box.h),
      rx: Math.min(1, Math.max(1e-4, eye.rx / box.w)),
      ry: Math.min(1, Math.max(1e-4, eye.ry / box.h)),
    };
  });
}

// The stored eyes back in board pixels over the placed art.
export function eyesOnBoard(eyes, place) {
  if (!Array.isArray(eyes)) return [];
  return eyes.map((eye) => ({
    x: place.x + eye.x * place.w,
    y: place.y + eye.y * place.h,
    rx: eye.rx * place.w,
    ry: eye.ry * place.h,
  }));
}

// The ink a save pays: positive amounts only, and an amount over the bag by
// no more than rounding is cut to the bag, so the vault (which refuses any
// amount above what is held) takes what the budget allowed.
export function clampSpent(spent, bag) {
  const out = {};
  for (const [id, raw] of Object.entries(spent ?? {})) {
    if (!Number.isFinite(raw) || !(raw > 0)) continue;
    const held = Number.isFinite(bag?.[id]) ? bag[id] : 0;
    const amount = raw > held && raw <= held + BAG_SLACK ? held : raw;
    if (amount > 0) out[id] = amount;
  }
  return out;
}

// The owned inks whose spent is beyond the bag (trial inks are judged apart).
export function overBudget(spent, bag, isTrial) {
  return Object.entries(spent ?? {})
    .filter(([id, amount]) => !isTrial(id) && amount > (bag?.[id] ?? 0) + BAG_SLACK)
    .map(([id]) => id);
}

export function hasInk(byInk) {
  return Object.values(byInk ?? {}).some((n) => n > 0);
}

const LETTERS = 'abcdefghijklmnopqrstuvwxyz0123456789';

// "draw-" or "plant-" and a random UUID, or the time in base 36 and random
// letters where UUIDs are not available.
export function newWorkId(mode, { crypto = globalThis.crypto, now = Date.now, random = Math.random } = {}) {
  const prefix = mode === 'plant' ? 'plant-' : 'draw-';
  if (typeof crypto?.randomUUID === 'function') return prefix + crypto.randomUUID();
  let tail = '';
  for (let i = 0; i < 10; i++) tail += LETTERS[Math.floor(random() * LETTERS.length) % LETTERS.length];
  return `${prefix}${now().toString(36)}-${tail}`;
}

export const roundedAspect = (w, h) => Math.round((w / h) * 10000) / 10000;

// Catalog ink indexes that can appear in an ink map's red channel.
export const MAP_INDEXES = new Set(INK_CATALOG.inks.map((ink) => ink.index).filter((i) => i < 256));
