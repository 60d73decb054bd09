// Old drawings carry one mask image per effect instead of an ink map: the
// masks become index pixels, and where they overlap the raw masks are kept
// so the shader can paint them as before.
import { INK_BY_ID, INK_CATALOG } from '../ink-catalog.js';
import { OPAQUE_ALPHA } from './analyze.js';

// Channel c of the legacy layers: texture ⌊c / 4⌋, component c mod 4.
export const LEGACY_ORDER = Object.freeze(['glow', 'pearl', 'starlight', 'sakura', 'prism', 'soulflame', 'nebula']);

// The mask of a legacy effect in a record's fx, under its old name or its
// catalog id.
export function legacyMaskUrl(fx, name) {
  if (!fx || typeof fx !== 'object') return null;
  const url = Object.hasOwn(fx, name) ? fx[name] : fx[INK_CATALOG.legacyMap[name]];
  return typeof url === 'string' ? url : null;
}

// art: RGBA bytes of the drawing; masks: [{name, data}] in LEGACY_ORDER,
// each RGBA at the drawing's size. Returns the index pixels and, when the
// masks overlap on the fish, the two layer byte arrays.
export function mergeLegacyMasks(art, masks, width, height) {
  const n = width * height;
  const index = new Uint8Array(n * 4);
  for (let i = 0; i < n; i++) index[i * 4 + 3] = 255;
  let overlapping = false;
  for (const { name, data } of masks) {
    const ink = INK_BY_ID[INK_CATALOG.legacyMap[name]].index;
    for (let i = 0; i < n; i++) {
      const a = data[i * 4 + 3];
      if (a === 0 || art[i * 4 + 3] < OPAQUE_ALPHA) continue;
      const cover = index[i * 4 + 1];
      if (cover > 0) overlapping = true;
      if (a >= cover) {
        index[i * 4] = ink;
        index[i * 4 + 1] = a;
      }
    }
  }
  if (masks.length < 2 || !overlapping) return { index, layers: null };
  const layers = [new Uint8Array(n * 4), new Uint8Array(n * 4)];
  const seen = new Uint8Array(n);
  for (const { name, data } of masks) {
    const c = LEGACY_ORDER.indexOf(name);
    const layer = layers[c >> 2];
    for (let i = 0; i < n; i++) {
      const a = data[i * 4 + 3];
      if (a === 0) continue;
      layer[i * 4 + (c & 3)] = a;
      if (++seen[i] > 1) layers[1][i * 4 + 3] = 255;
    }
  }
  return { index, layers };
}
