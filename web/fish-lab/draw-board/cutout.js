// Removing a light, neutral background from an imported picture: white and
// pale grey paper goes, a soft edge fades out, colours stay.
const MIN_ALPHA = 8;
const NEUTRAL = 26;
const CLEAR_ABOVE = 178;
const FADE_ABOVE = 132;

// rgba is changed in place; answers how many pixels changed.
export function cutoutBackground(rgba) {
  let changed = 0;
  for (let i = 0; i < rgba.length; i += 4) {
    const alpha = rgba[i + 3];
    if (alpha < MIN_ALPHA) continue;
    const r = rgba[i];
    const g = rgba[i + 1];
    const b = rgba[i + 2];
    if (Math.max(r, g, b) - Math.min(r, g, b) >= NEUTRAL) continue;
    const luminance = 0.299 * r + 0.587 * g + 0.114 * b;
    if (luminance <= FADE_ABOVE) continue;
    let next = 0;
    if (luminance <= CLEAR_ABOVE) {
      const k = (CLEAR_ABOVE - luminance) / (CLEAR_ABOVE - FADE_ABOVE);
      next = Math.round(alpha * k * k);
    }
    if (next !== alpha) {
      rgba[i + 3] = next;
      changed++;
    }
  }
  return changed;
}
