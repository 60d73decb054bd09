// What a drawing is made of: which ink covers each texel, how much of the
// fish each ink covers and where its effects may start. Pure, so the same
// drawing gives the same answer in every run and in node.
import { INK_BY_ID, INK_BY_INDEX, classifyCoverage } from '../ink-catalog.js';
import { coveredEye } from '../fx-config.js';

// Texels fainter than this are not part of the fish.
export const OPAQUE_ALPHA = 57;
export const ANCHORS_PER_INK = 64;
const SOULFLAME = 't6_soulflame';

// The reservoir slot for the k-th texel (k > 64) of the ink with this index.
export function reservoirSlot(k, index) {
  let h = Math.imul((k ^ (index << 16)) >>> 0, 0x9e3779b1) >>> 0;
  h = Math.imul((h ^ (h >>> 16)) >>> 0, 0x85ebca6b) >>> 0;
  return ((h ^ (h >>> 13)) >>> 0) % k;
}

function areaOf(pixelScale) {
  const s = Number.isFinite(pixelScale) && pixelScale > 0 ? pixelScale : 2;
  return s * s;
}

// index: RGBA bytes of the ink index (red ink index, green coverage),
// cleaned in place; art: RGBA bytes of the drawing. eyes: the record's eye
// ellipses. pixelScale: drawing pixels per board pixel.
const KNOWN = (() => {
  const known = new Uint8Array(256);
  for (const key of Object.keys(INK_BY_INDEX)) if (Number(key) < 256) known[Number(key)] = 1;
  return known;
})();

export function analyzeInkPixels(index, art, width, height, eyes = [], pixelScale = 2) {
  // Per ink index: its texel count, its reservoir, and the order inks were met.
  const counts = new Uint32Array(256);
  const points = [];
  const order = [];
  const soulIndex = INK_BY_ID[SOULFLAME].index;
  const wantEyes = Array.isArray(eyes) && eyes.length > 0;
  const eyeMask = wantEyes ? new Uint8Array(width * height * 4) : null;
  let opaque = 0;
  for (let y = 0, i = 0; y < height; y++) {
    for (let x = 0; x < width; x++, i++) {
      const o = i * 4;
      const solid = art[o + 3] >= OPAQUE_ALPHA;
      if (solid) opaque++;
      const ink = index[o];
      const coverage = index[o + 1];
      index[o + 2] = 0;
      index[o + 3] = 255;
      if (!solid || coverage === 0 || !KNOWN[ink]) {
        index[o] = 0;
        index[o + 1] = 0;
        continue;
      }
      const k = ++counts[ink];
      if (k === 1) {
        points[ink] = [];
        order.push(ink);
      }
      const slot = k <= ANCHORS_PER_INK ? k - 1 : reservoirSlot(k, ink);
      if (slot < ANCHORS_PER_INK) points[ink][slot] = [(x + 0.5) / width, (y + 0.5) / height];
      if (eyeMask && ink === soulIndex) eyeMask[o + 3] = coverage;
    }
  }

  const area = areaOf(pixelScale);
  const totalPixels = opaque / area;
  const byInk = {};
  const anchors = {};
  let awakeningInkId = null;
  let best = null;
  for (const ink of order) {
    const { id, tier } = INK_BY_INDEX[ink];
    const pixels = counts[ink] / area;
    const { level, ratio, boost } = classifyCoverage(pixels, totalPixels);
    byInk[id] = { pixels, ratio, level, boost };
    anchors[id] = points[ink];
    if (level !== 'awakening') continue;
    if (!best || tier > best.tier || (tier === best.tier && ratio > best.ratio)) best = { id, tier, ratio };
  }
  if (best) awakeningInkId = best.id;

  if (eyeMask && counts[soulIndex] > 0) {
    const covered = [];
    for (const eye of eyes) if (eye && coveredEye(eyeMask, width, height, eye, art)) covered.push([eye.x, eye.y]);
    if (covered.length) anchors.eyes = covered;
  }
  return { anchors, inkStats: { totalPixels, byInk, awakeningInkId } };
}
