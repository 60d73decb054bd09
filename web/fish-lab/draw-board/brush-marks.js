// The marks a freehand stroke leaves, as plain numbers: how a curve piece
// is cut into steps, how far apart dabs lie, and where a crayon dab puts
// its dots. Kept free of the page so the same stroke always gives the same
// marks.
import { midpoint, quadraticPoint } from '../draw-model.js';

export const TEXTURES = Object.freeze(['round', 'airbrush', 'crayon']);

const frac = (x) => x - Math.floor(x);

// Steps a curve piece of this length is cut into.
export function curveSteps(length) {
  return Math.min(12, Math.max(1, Math.ceil(length / 3)));
}

// Whether a step is one round-capped line instead of a row of dabs.
export function drawsAsLine(texture, dabOpacity) {
  return texture === 'round' && dabOpacity >= 1;
}

export function dabSpacing(texture, radius) {
  return Math.max(1, radius * (texture === 'round' ? 0.35 : 0.42));
}

export function roundDabRadius(radius) {
  return Math.max(0.6, radius);
}

// The airbrush dab: a radial gradient out to this radius, with its stops.
export function airbrushDab(radius, dabOpacity) {
  return {
    radius: Math.max(2, 1.65 * radius),
    stops: [
      [0, 0.24 * dabOpacity],
      [0.55, 0.08 * dabOpacity],
      [1, 0],
    ],
  };
}

// The dots of one crayon dab at (x, y); `step` is the dab's number in its
// stroke, so two dabs at one place still scatter differently.
export function crayonDots(x, y, step, radius, dabOpacity) {
  const count = Math.max(5, Math.round(1.5 * radius));
  const spread = Math.max(1.5, 1.05 * radius);
  const dots = [];
  for (let k = 0; k < count; k++) {
    const s = Math.sin(x * 12.9898 + y * 78.233 + step * 37.719 + k * 19.13) * 43758.5453;
    const angle = frac(s) * Math.PI * 2;
    const distance = Math.sqrt(frac(1.37 * s)) * spread;
    dots.push({
      x: x + Math.cos(angle) * distance,
      y: y + Math.sin(angle) * distance,
      r: Math.max(0.8, radius * (0.14 + 0.16 * ((k % 3) / 2))),
      alpha: (0.4 + 0.45 * ((k % 4) / 3)) * dabOpacity,
    });
  }
  return dots;
}

// Joins smoothed points with quadratic curves through the midpoints of
// successive points. Each call with a new point returns the step points of
// the curve piece it completes (the first call returns the point itself).
export function createCurveWalker() {
  let previous = null;
  let lastMid = null;
  return {
    push(point) {
      if (!previous) {
        previous = point;
        lastMid = point;
        return [{ ...point }];
      }
      const mid = midpoint(previous, point);
      const start = lastMid;
      const control = previous;
      const length = Math.hypot(control.x - start.x, control.y - start.y) + Math.hypot(mid.x - control.x, mid.y - control.y);
      const steps = curveSteps(length);
      const out = [];
      for (let i = 1; i <= steps; i++) out.push(quadraticPoint(start, control, mid, i / steps));
      previous = point;
      lastMid = mid;
      return out;
    },
    // The straight tail from the last midpoint to the last point.
    finish() {
      if (!previous || !lastMid || (previous.x === lastMid.x && previous.y === lastMid.y)) return [];
      const steps = curveSteps(Math.hypot(previous.x - lastMid.x, previous.y - lastMid.y));
      const out = [];
      for (let i = 1; i <= steps; i++) {
        const t = i / steps;
        out.push({ x: lastMid.x + (previous.x - lastMid.x) * t, y: lastMid.y + (previous.y - lastMid.y) * t });
      }
      return out;
    },
  };
}

// Places dabs every `spacing` pixels along a segment, carrying the distance
// left over into the next segment so the spacing holds across steps.
export function dabPositions(from, to, spacing, carried) {
  const length = Math.hypot(to.x - from.x, to.y - from.y);
  const points = [];
  let at = spacing - carried;
  if (length === 0) return { points, carried };
  while (at <= length) {
    const t = at / length;
    points.push({ x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t });
    at += spacing;
  }
  return { points, carried: length - (at - spacing) };
}
