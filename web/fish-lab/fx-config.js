// The settings the ink effects on and around drawn fish share: brightness,
// the style codes the skin shader reads, particle shapes and timings, the
// slot pool that bounds the particles and the eye-coverage test.
import { INK_CATALOG } from './ink-catalog.js';
import { deepFreeze } from '../lib/freeze.js';
import { clamp } from '../lib/math.js';

export const STANDARD_FISH_PX = INK_CATALOG.standardFishPx;
export const FISH_PARTICLE_CAP = 30;

export const FX_BRIGHTNESS = Object.freeze({ soft: 0.65, standard: 1, vivid: 1.25 });
const MAX_BRIGHTNESS = FX_BRIGHTNESS.vivid;

// Materials hold this very object as their uniform, so one change reaches
// every material already built.
export const fxBrightnessUniform = { value: 1 };

export const INK_STYLE = Object.freeze({
  micro_flake: 1,
  neon_flake: 2,
  star_blink: 3,
  scatter_glitter: 4,
  sakura: 5,
  bubble: 6,
  coin: 7,
  firefly: 8,
  soulflame: 9,
  thunder: 10,
  ice: 11,
  prism: 12,
  nebula: 13,
});

// style → [point glyph, world diameter, lifetime in seconds, vertical drift].
// The flake and star styles have no entry: they emit nothing.
export const INK_PARTICLE = deepFreeze({
  scatter_glitter: [0, 0.105, 2, 0.035],
  sakura: [1, 0.19, 10, -0.18],
  bubble: [7, 0.19, 3.8, 0.32],
  coin: [10, 0.15, 3.6, -0.135],
  firefly: [6, 0.14, 3.1, 0.015],
  soulflame: [2, 0.19, 1.05, 0.28],
  thunder: [11, 0.21, 0.48, 0.02],
  ice: [12, 0.165, 3.5, -0.11],
  prism: [3, 0.16, 2.45, 0.035],
  nebula: [8, 0.15, 2.6, 0.045],
});

export const FX = deepFreeze({
  // body glow
  glowPeriod: 2.5,
  glowMinimum: 0.4,
  prismPeriod: 3,
  prismTurns: 1.6,
  bodyGain: [0.78, 0.58, 0.76, 0.74, 0.96, 0.92, 0.94], // by tier 1..7
  haloGain: 0.37,
  haloRadius: 0.027,
  bodyScanSpeed: 7.2,
  bodyFlameSpeed: 11,
  bodyNebulaSpeed: 3.2,
  // particle budget and rates (per second)
  particleCap: 240,
  prismCapPerFish: 28,
  starRate: 11,
  prismRate: 13,
  flameRate: 22,
  petalRate: 17,
  neonRate: 12,
  bubbleRate: 7,
  nebulaRate: 14,
  particleAdd: 0.32,
  // lifetimes and periods (seconds)
  starLife: 1.7,
  prismLife: 1.05,
  flameTrailLife: 1.15,
  flameLocalLife: 1.0,
  neonLife: 1.8,
  bubbleLife: 2.25,
  nebulaLife: 1.95,
  ringPeriod: 2.45,
  ringLife: 1.65,
  petalLife: 10,
  petalRest: 4,
  petalFade: 0.85,
  // petals
  petalFallSpeed: 0.29,
  petalCapPerFish: 64,
  // plants
  plantCap: 48,
  plantCapPerFish: 12,
  plantRate: 4,
  pathSpacing: 0.2,
  sandDistance: 0.88,
  grow: 0.6,
  holdMin: 6,
  holdMax: 10,
  wilt: 1.5,
  // eyes
  eyeCoverage: 0.3,
  eyeTrailShare: 0.48,
  eyeOffset: 0.035,
  // point sprites, by glyph
  pointSizes: [0.12, 0.105, 0.073, 0.125, 0.34, 0.075, 0.15, 0.105, 1.06],
  pointMaxPixels: 170,
  pointMinPixels: 3,
  pointLight: 1.04,
  burstPeriod: [1.6, 0, 0, 1.55, 0, 0, 0, 0, 2.45],
  burstCount: [4, 0, 0, 5, 0, 0, 0, 0, 7],
  // the longest frame step the effects take (seconds)
  maxStep: 0.055,
  // ribbons: lanes as [id, lane, width, seconds, emission gain, procedural style]
  ribbonLanes: [
    ['starlight', 0, 0.22, 1.55, 1.02, 0],
    ['prism', 0, 0.31, 1.72, 1.18, 1],
    ['soulflame', 0, 0.31, 1.28, 1.27, 2],
    ['soulflame', 1, 0.19, 1.12, 1.15, 2],
    ['nebula', 1, 0.18, 1.95, 1.1, 3],
    ['nebula', 2, 0.13, 1.75, 0.9, 3],
    ['eyes', 0, 0.17, 2.05, 1.56, 4],
    ['eyes', 1, 0.17, 2.05, 1.56, 4],
  ],
  ribbonCap: 160,
  ribbonPoints: 64,
  ribbonHz: 32,
  ribbonBreak: 1.45,
  ribbonOrbitSpeed: 2.3,
  ribbonOrbitRadius: 0.2,
});

// A factor that is not a finite number counts as 0, so a bad value stops
// the effect instead of spreading NaN or Infinity through the frame.
const finite = (x) => (Number.isFinite(x) ? x : 0);

// A mode name or a number; anything else keeps the current brightness.
export function setFxBrightness(modeOrValue) {
  let value = null;
  if (typeof modeOrValue === 'string' && Object.hasOwn(FX_BRIGHTNESS, modeOrValue)) value = FX_BRIGHTNESS[modeOrValue];
  else if (Number.isFinite(modeOrValue)) value = clamp(modeOrValue, 0, MAX_BRIGHTNESS) + 0;
  if (value !== null) fxBrightnessUniform.value = value;
  return fxBrightnessUniform.value;
}

// Particles per second of one ink on one fish; a feeding fish emits half as
// much again.
export function effectiveInkRate(ink, pixelCount, boost, fish) {
  const feeding = fish?.feedBoostTimer > 0 ? 1.5 : 1;
  const rate = finite(ink?.baseRate) * (finite(pixelCount) / STANDARD_FISH_PX) * finite(boost) * feeding;
  return finite(rate);
}

// 0 → 1 while the plant grows, 1 while it holds, back to 0 as it wilts.
export function plantPhase(age, hold) {
  if (!Number.isFinite(age)) return 0;
  const held = Number.isFinite(hold) ? Math.max(0, hold) : 0;
  if (age < FX.grow) return Math.max(0, age / FX.grow);
  if (age < FX.grow + held) return 1;
  return Math.max(0, 1 - (age - FX.grow - held) / FX.wilt);
}

// A fixed set of particle slots. take() hands out a free slot, or recycles
// the oldest one: first within the owner's kind once it holds perOwner of
// that kind, then within the owner once it holds ownerCap in all, then the
// oldest of the whole pool. A slot is free again when its owner is null.
export function createFxPool(capacity) {
  const size = Number.isFinite(capacity) ? Math.max(0, Math.trunc(capacity)) : 0;
  const slots = Array.from({ length: size }, () => ({ serial: 0, owner: null, kind: null, age: 0 }));
  let serial = 0;

  function take(owner, kind, perOwner = Infinity, ownerCap = Infinity) {
    if (owner === null || owner === undefined || slots.length === 0) return null;
    let free = null;
    let oldest = null;
    let owned = 0;
    let oldestOwned = null;
    let ofKind = 0;
    let oldestOfKind = null;
    for (const slot of slots) {
      if (slot.owner === null) {
        free ??= slot;
        continue;
      }
      if (!oldest || slot.serial < oldest.serial) oldest = slot;
      if (slot.owner !== owner) continue;
      owned++;
      if (!oldestOwned || slot.serial < oldestOwned.serial) oldestOwned = slot;
      if (slot.kind !== kind) continue;
      ofKind++;
      if (!oldestOfKind || slot.serial < oldestOfKind.serial) oldestOfKind = slot;
    }
    let chosen;
    if (ofKind > 0 && ofKind >= perOwner) chosen = oldestOfKind;
    else if (owned > 0 && owned >= ownerCap) chosen = oldestOwned;
    else chosen = free ?? oldest;
    chosen.owner = owner;
    chosen.kind = kind;
    chosen.age = 0;
    chosen.serial = ++serial;
    return chosen;
  }

  return { slots, take };
}

const EYE_MASK_ALPHA = 96;
const EYE_ART_ALPHA = 57;

// Whether an ink covers enough of an eye. mask and art are RGBA pixels of
// w × h (rows from the top); eye {x, y, rx, ry} is in fractions of the image.
export function coveredEye(mask, w, h, eye, art) {
  if (!mask || !eye || !Number.isInteger(w) || !Number.isInteger(h) || w <= 0 || h <= 0) return false;
  const cx = eye.x * w;
  const cy = eye.y * h;
  const rx = eye.rx * w;
  const ry = eye.ry * h;
  if (![cx, cy, rx, ry].every(Number.isFinite) || !(rx > 0) || !(ry > 0)) return false;
  const x0 = Math.max(0, Math.floor(cx - rx));
  const x1 = Math.min(w - 1, Math.ceil(cx + rx));
  const y0 = Math.max(0, Math.floor(cy - ry));
  const y1 = Math.min(h - 1, Math.ceil(cy + ry));
  let counted = 0;
  let covered = 0;
  for (let y = y0; y <= y1; y++) {
    const dy = (y + 0.5 - cy) / ry;
    for (let x = x0; x <= x1; x++) {
      const dx = (x + 0.5 - cx) / rx;
      if (dx * dx + dy * dy > 1) continue;
      counted++;
      const alpha = 4 * (y * w + x) + 3;
      if (mask[alpha] >= EYE_MASK_ALPHA && (!art || art[alpha] >= EYE_ART_ALPHA)) covered++;
    }
  }
  return counted > 0 && covered / counted >= FX.eyeCoverage;
}
