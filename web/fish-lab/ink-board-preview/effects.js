// Draws one ink's hint into its box on a 2d context. Coordinates are
// overlay cells; the caller cuts the result to the ink's fill mask.
import { cellHash, forGridCells, frac, metalTone, partnerHue, starBreath, starRadius, sweepSpan, tier2Saturation, twinkleAlpha } from './motion.js';

const TAU = Math.PI * 2;
const METALS = Object.freeze({
  gold: Object.freeze(['rgba(255, 200, 72, 0.78)', 'rgba(255, 244, 200, 0.7)']),
  copper: Object.freeze(['rgba(214, 120, 74, 0.78)', 'rgba(255, 214, 188, 0.7)']),
  teal: Object.freeze(['rgba(62, 196, 190, 0.78)', 'rgba(214, 255, 250, 0.7)']),
  silver: Object.freeze(['rgba(196, 208, 224, 0.8)', 'rgba(255, 255, 255, 0.72)']),
});

const hsla = (h, s, l, a) => `hsla(${(frac(h) * 360).toFixed(1)}, ${(s * 100).toFixed(1)}%, ${(l * 100).toFixed(1)}%, ${a})`;

function sweep(g, box, t, colour) {
  const { from, to } = sweepSpan(box, t);
  const grad = g.createLinearGradient(from, box.y, to, box.y + box.h * 0.5);
  grad.addColorStop(0, colour(0));
  grad.addColorStop(0.5, colour(1));
  grad.addColorStop(1, colour(0));
  g.fillStyle = grad;
  g.fillRect(box.x, box.y, box.w, box.h);
}

const whiteSweep = (g, box, t) => sweep(g, box, t, (k) => `rgba(255, 255, 255, ${0.34 * k})`);

function shimmer(g, box, t) {
  whiteSweep(g, box, t);
  forGridCells(box, 11, (cx, cy, x, y) => {
    const r = cellHash(cx, cy);
    if (r < 0.62) return;
    g.fillStyle = `rgba(255, 255, 255, ${twinkleAlpha(t, r).toFixed(3)})`;
    g.fillRect(x + 1 + frac(r * 7) * 8, y + 1 + frac(r * 13) * 8, 1.5, 1.5);
  });
}

function aurora(g, box, t, hsl) {
  const s = tier2Saturation(hsl.s);
  const grad = g.createLinearGradient(box.x, box.y, box.x + box.w, box.y + box.h);
  const partner = partnerHue(hsl.h);
  grad.addColorStop(0, hsla(hsl.h, s, 0.56, 0.14));
  grad.addColorStop(0.55, hsla(partner, s, 0.56, 0.22));
  grad.addColorStop(1, hsla(partner, s, 0.56, 0.2));
  g.fillStyle = grad;
  g.fillRect(box.x, box.y, box.w, box.h);
  whiteSweep(g, box, t);
}

function fourPointStar(g, x, y, radius) {
  const waist = radius * 0.28;
  g.beginPath();
  g.moveTo(x, y - radius);
  g.quadraticCurveTo(x + waist, y - waist, x + radius, y);
  g.quadraticCurveTo(x + waist, y + waist, x, y + radius);
  g.quadraticCurveTo(x - waist, y + waist, x - radius, y);
  g.quadraticCurveTo(x - waist, y - waist, x, y - radius);
  g.fill();
}

function stars(g, box, t, hsl) {
  const veil = g.createLinearGradient(0, box.y, 0, box.y + box.h);
  veil.addColorStop(0, hsla(hsl.h, hsl.s, 0.28, 0.16));
  veil.addColorStop(1, hsla(hsl.h, hsl.s, 0.78, 0.18));
  g.fillStyle = veil;
  g.fillRect(box.x, box.y, box.w, box.h);
  forGridCells(box, 24, (cx, cy, x, y) => {
    const r = cellHash(cx, cy);
    if (r < 0.44) return;
    const b = starBreath(t, r);
    g.fillStyle = `rgba(255, 252, 236, ${(0.92 * b).toFixed(3)})`;
    fourPointStar(g, x + 4 + frac(r * 11) * 16, y + 4 + frac(r * 17) * 16, starRadius(r, b));
  });
}

function wave(g, box, t, level, phase, colour, width, lift) {
  const amp = box.h * 0.13;
  const base = box.y + box.h * level - lift;
  g.strokeStyle = colour;
  g.lineWidth = width;
  g.beginPath();
  for (let x = box.x; ; x += 6) {
    const px = Math.min(x, box.x + box.w);
    const py = base + amp * Math.sin((px - box.x) * 0.07 + t * 1.6 + phase);
    if (px === box.x) g.moveTo(px, py);
    else g.lineTo(px, py);
    if (px >= box.x + box.w) break;
  }
  g.stroke();
}

function metallic(g, box, t, hsl) {
  const [body, highlight] = METALS[metalTone(hsl)];
  for (const [level, phase] of [
    [0.42, 0],
    [0.64, 2.1],
  ]) {
    wave(g, box, t, level, phase, body, 2.4, 0);
    wave(g, box, t, level, phase, highlight, 0.8, 0.8);
  }
}

function blossoms(g, box, t) {
  forGridCells(box, 26, (cx, cy, x, y) => {
    const r = cellHash(cx, cy);
    if (r < 0.3) return;
    const px = x + 6 + frac(r * 5) * 14;
    const py = y + 6 + frac(r * 9) * 14;
    const turn = t * (0.25 + 0.35 * r) + r * TAU;
    g.fillStyle = 'rgba(255, 246, 250, 0.85)';
    for (let k = 0; k < 5; k += 1) {
      const a = turn + (k * TAU) / 5;
      g.beginPath();
      g.arc(px + Math.cos(a) * 2.6, py + Math.sin(a) * 2.6, 1.9, 0, TAU);
      g.fill();
    }
    g.fillStyle = 'rgba(255, 214, 64, 0.95)';
    g.beginPath();
    g.arc(px, py, 1.2, 0, TAU);
    g.fill();
  });
}

function bubbles(g, box, t, hsl) {
  sweep(g, box, t, (k) => hsla(hsl.h + 0.1 * t, 0.85, 0.72, 0.3 * k));
  g.lineWidth = 0.9;
  forGridCells(box, 22, (cx, cy, x, y) => {
    const r = cellHash(cx, cy);
    if (r < 0.3) return;
    const rise = frac(t * (0.08 + 0.06 * r) + r);
    const px = x + 4 + frac(r * 7) * 14 + Math.sin(t * 1.3 + r * 9) * 1.5;
    const py = y + 22 - rise * 22;
    g.strokeStyle = hsla(r + 0.2 * t, 0.8, 0.85, (0.75 * (1 - rise * 0.6)).toFixed(3));
    g.beginPath();
    g.arc(px, py, 2 + 2.5 * r, 0, TAU);
    g.stroke();
  });
}

function coins(g, box, t) {
  forGridCells(box, 28, (cx, cy, x, y) => {
    const r = cellHash(cx, cy);
    if (r < 0.35) return;
    const px = x + 7 + frac(r * 5) * 14;
    const py = y + 7 + frac(r * 3) * 14;
    const glint = 0.5 + 0.5 * Math.sin(t * (1.8 + r) + r * 21);
    g.strokeStyle = `rgba(255, 214, 90, ${(0.55 + 0.4 * glint).toFixed(3)})`;
    g.lineWidth = 1.4;
    g.beginPath();
    g.arc(px, py, 4, 0, TAU);
    g.stroke();
    g.strokeRect(px - 1.2, py - 1.2, 2.4, 2.4);
    if (glint > 0.8) {
      g.fillStyle = `rgba(255, 255, 240, ${((glint - 0.8) * 4).toFixed(3)})`;
      g.fillRect(px + 1.5, py - 3.5, 1.5, 1.5);
    }
  });
}

function fireflies(g, box, t) {
  forGridCells(box, 24, (cx, cy, x, y) => {
    const r = cellHash(cx, cy);
    if (r < 0.3) return;
    const px = x + 12 + Math.sin(t * (0.5 + 0.3 * r) + r * 13) * 4;
    const py = y + 12 + Math.cos(t * (0.4 + 0.3 * r) + r * 7) * 3;
    const pulse = 0.5 + 0.5 * Math.sin(t * (1.6 + r) + r * 31);
    const glow = g.createRadialGradient(px, py, 0, px, py, 5);
    glow.addColorStop(0, `rgba(226, 255, 120, ${(0.3 + 0.6 * pulse).toFixed(3)})`);
    glow.addColorStop(1, 'rgba(200, 255, 80, 0)');
    g.fillStyle = glow;
    g.fillRect(px - 5, py - 5, 10, 10);
  });
}

function colourSweep(g, box, t, hsl) {
  sweep(g, box, t, (k) => hsla(hsl.h + 0.15 * t, Math.max(hsl.s, 0.7), 0.64, 0.42 * k));
}

const MOTIFS = Object.freeze({ sakura: blossoms, bubble: bubbles, coin: coins });

export function drawInkEffect(g, ink, box, t, hsl) {
  if (ink.tier === 1) return shimmer(g, box, t);
  if (ink.tier === 2) return aurora(g, box, t, hsl);
  if (ink.tier === 3) return stars(g, box, t, hsl);
  if (ink.tier === 4) return metallic(g, box, t, hsl);
  if (ink.tier === 5) return (MOTIFS[ink.style] ?? fireflies)(g, box, t, hsl);
  return colourSweep(g, box, t, hsl);
}

// The rim's strength by tier; tier 1 has none.
export function rimAlpha(tier) {
  if (tier < 2) return 0;
  return tier === 2 ? 0.28 : 0.26;
}
