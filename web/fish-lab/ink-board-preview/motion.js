// The numbers behind the overlay's effects, kept apart from the drawing so
// they can be checked without a canvas.
import { clamp } from '../../lib/math.js';

export const frac = (x) => x - Math.floor(x);

// A fixed pseudo-random value per grid cell, so motifs keep their places
// from frame to frame.
export function cellHash(x, y) {
  return frac(Math.sin(127.1 * x + 311.7 * y) * 43758.5453);
}

// "#rrggbb" → {h, s, l}, each 0-1. Anything else reads as mid grey.
export function hexToHsl(hex) {
  const match = /^#([0-9a-f]{6})$/i.exec(String(hex));
  if (!match) return { h: 0, s: 0, l: 0.5 };
  const n = Number.parseInt(match[1], 16);
  const r = ((n >> 16) & 255) / 255;
  const g = ((n >> 8) & 255) / 255;
  const b = (n & 255) / 255;
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const l = (max + min) / 2;
  const d = max - min;
  if (d === 0) return { h: 0, s: 0, l };
  const s = d / (1 - Math.abs(2 * l - 1));
  let h;
  if (max === r) h = ((g - b) / d + 6) % 6;
  else if (max === g) h = (b - r) / d + 2;
  else h = (r - g) / d + 4;
  return { h: h / 6, s, l };
}

// The second hue of a tier-2 gradient, chosen by the hue's family.
export function partnerHue(h) {
  const hue = frac(h);
  let shift;
  if (hue >= 0.58 && hue < 0.85) shift = -0.24;
  else if (hue >= 0.85 || hue < 0.065) shift = 0.12;
  else if (hue < 0.24) shift = -0.13;
  else if (hue < 0.38) shift = 0.21;
  else shift = 0.28;
  return frac(hue + shift);
}

// Where the diagonal sweep runs across a box at time t (seconds).
export function sweepSpan(box, t) {
  const s = ((0.24 * t) % 1.6) - 0.3;
  return { from: box.x + (s - 0.35) * box.w, to: box.x + (s + 0.45) * box.w };
}

export function twinkleAlpha(t, r) {
  return 0.85 * (0.25 + 0.75 * (0.5 + 0.5 * Math.sin(t * (2.2 + 2.2 * r) + 29 * r)) ** 3);
}

export function starBreath(t, r) {
  return 0.18 + 0.82 * (0.5 + 0.5 * Math.sin(t * (1.4 + 1.1 * r) + 18 * r)) ** 2.1;
}

export function starRadius(r, breath) {
  return (4 + 5 * r) * (0.65 + 0.45 * breath);
}

export const tier2Saturation = (s) => clamp(s, 0.75, 0.95);

// The metal of a tier-4 wave: silver for greyish inks, else by hue family.
export function metalTone(hsl) {
  if (hsl.s < 0.35) return 'silver';
  const h = frac(hsl.h);
  if (h < 0.07 || h >= 0.85) return 'copper';
  if (h < 0.2) return 'gold';
  if (h < 0.56) return 'teal';
  return 'silver';
}

// Visits the cells of a motif grid that touch a box with the cell's
// coordinates and origin, so each motif is placed by its own cell.
export function forGridCells(box, step, visit) {
  const first = (v) => Math.floor(v / step);
  for (let cy = first(box.y); cy * step < box.y + box.h; cy += 1) {
    for (let cx = first(box.x); cx * step < box.x + box.w; cx += 1) visit(cx, cy, cx * step, cy * step);
  }
}
