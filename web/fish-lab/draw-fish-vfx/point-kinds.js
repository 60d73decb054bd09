// The glyphs an effect point draws (the point material's kinds) and how each
// kind moves: which sway, which settle on the sand, which are rings.
import { FX } from '../fx-config.js';

export const GLYPH = Object.freeze({
  star: 0,
  petal: 1,
  prism: 3,
  firefly: 6,
  bubble: 7,
  nebulaStar: 8,
  nebulaRing: 9,
  coin: 10,
  lightning: 11,
  ice: 12,
  flameRing: 13,
  ring: 14,
});
export const TIER5 = new Set([GLYPH.petal, GLYPH.bubble, GLYPH.coin, GLYPH.firefly]);
export const SETTLES = new Set([GLYPH.petal, GLYPH.coin, GLYPH.ice]);
export const SWAYS = new Set([GLYPH.petal, GLYPH.firefly, GLYPH.bubble, GLYPH.coin]);
export const RINGS = new Set([GLYPH.flameRing, GLYPH.nebulaRing, GLYPH.ring]);

// What is left of a point's life: a petal on the sand rests a while, then
// fades faster than its age would.
export function lifeLeft(slot, left) {
  if (slot.resting && slot.kind === GLYPH.petal) return Math.min(left, 1 - Math.max(0, slot.rest - FX.petalRest) / FX.petalFade);
  return left;
}
