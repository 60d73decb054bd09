// The colour the board paints with: a free palette colour or the base
// colour of the chosen ink, and the free colour nearest to a pixel.
import { FREE_PALETTE } from '../ink-catalog.js';

export function hexToRgb(hex) {
  const m = /^#?([0-9a-f]{6})$/i.exec(String(hex ?? ''));
  if (!m) return [0, 0, 0];
  const n = parseInt(m[1], 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

export function freeColour(id) {
  return FREE_PALETTE.find((colour) => colour.id === id) ?? null;
}

// The free colour with the smallest squared RGB distance.
export function nearestFreeColour(r, g, b) {
  let best = FREE_PALETTE[0];
  let bestDistance = Infinity;
  for (const colour of FREE_PALETTE) {
    const [cr, cg, cb] = hexToRgb(colour.hex);
    const distance = (cr - r) ** 2 + (cg - g) ** 2 + (cb - b) ** 2;
    if (distance < bestDistance) {
      best = colour;
      bestDistance = distance;
    }
  }
  return best;
}

// The hex colour and the ink index (0 for a free colour) of the paint.
export function currentPaint(ctx) {
  const ink = ctx.currentInk();
  if (ink) return { hex: ink.base, index: ink.index };
  return { hex: (freeColour(ctx.settings.pigment) ?? freeColour('free_cyan')).hex, index: 0 };
}

export function rgbaText(hex, alpha) {
  const [r, g, b] = hexToRgb(hex);
  return `rgba(${r}, ${g}, ${b}, ${alpha})`;
}
