// Camera goals for the tank's views and the fixed cat-corner pose. Pure
// vector maths on [x, y, z] arrays.
import { IMMERSIVE } from './tiers.js';

const DEG = Math.PI / 180;

// Pose of the mini tank pressed into the desktop beside the cat. The host's
// corner geometry of the mini tank is computed for this projection: change
// both together.
export const MINI_CAT_CORNER = Object.freeze({
  azimuth: 0.26,
  elevation: 0.1,
  distance: 24,
  fov: 25,
  target: Object.freeze([0.05, 4.42, 0]),
});

const add = (a, b) => [a[0] + b[0], a[1] + b[1], a[2] + b[2]];
const sub = (a, b) => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
const scale = (a, s) => [a[0] * s, a[1] * s, a[2] * s];
const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
const normalize = (a) => scale(a, 1 / Math.hypot(a[0], a[1], a[2]));

// Offset of a spherical coordinate (polar angle from +y, azimuth about +y
// from +z), as three.js's Spherical reads it.
export function sphericalOffset(radius, polar, azimuth) {
  const s = Math.sin(polar) * radius;
  return [s * Math.sin(azimuth), Math.cos(polar) * radius, s * Math.cos(azimuth)];
}

export function catCornerPose() {
  const c = MINI_CAT_CORNER;
  const target = [...c.target];
  return Object.freeze({
    fov: c.fov,
    target,
    position: add(target, sphericalOffset(c.distance, Math.PI / 2 - c.elevation, c.azimuth)),
  });
}

// Which framing a tier and view get.
export function framingKind(tier, view) {
  if (view === 'immersive') return 'wallpaper';
  if (tier === 'large') return 'wide';
  if (tier === 'mini') return 'mini';
  return 'orbit3d';
}

function immersiveGoal(volume) {
  const y = volume.level - 0.03 - (IMMERSIVE.eyeZ + volume.halfDepth) * Math.tan(IMMERSIVE.fovHalf - IMMERSIVE.pitch);
  return {
    fov: IMMERSIVE.fov,
    position: [0, y, IMMERSIVE.eyeZ],
    target: [0, y - IMMERSIVE.eyeZ * Math.tan(IMMERSIVE.pitch), 0],
  };
}

const FITS = Object.freeze({
  orbit3d: Object.freeze({ marginX: 0.65, marginY: 1.08, fillX: 0.78, fillY: 0.76 }),
  mini: Object.freeze({ marginX: 0.1, marginY: 0.14, fillX: 0.97, fillY: 0.96 }),
  wide: Object.freeze({ marginX: 0.18, marginY: 0.72, fillX: 0.92, fillY: 0.88 }),
});

// Distance from the target along dir at which every point fits the screen.
export function fitDistance(points, target, dir, fov, aspect, fillX, fillY) {
  const forward = scale(dir, -1);
  const right = normalize(cross(forward, [0, 1, 0]));
  const up = cross(right, forward);
  const t = Math.tan((fov * DEG) / 2);
  let best = 0;
  for (const p of points) {
    const r = sub(p, target);
    const need = dot(r, dir) + Math.max(Math.abs(dot(r, right)) / (t * aspect * fillX), Math.abs(dot(r, up)) / (t * fillY));
    best = Math.max(best, need);
  }
  return best;
}

// The corners a framing kind keeps on screen: the glass with its rim, base
// and lamp (the kind's margins).
function framedCorners(kind, volume) {
  const fit = FITS[kind] ?? FITS.wide;
  const x = volume.halfWidth + fit.marginX;
  const z = volume.halfDepth + 0.22;
  const y0 = kind === 'mini' ? -0.05 : -0.55;
  const y1 = volume.height + fit.marginY;
  const corners = [];
  for (const sx of [-1, 1]) for (const y of [y0, y1]) for (const sz of [-1, 1]) corners.push([sx * x, y, sz * z]);
  return corners;
}

// The least distance from the target along dir (unit, target to camera) at
// which the framed corners of the tank still fit the whole screen: an
// orbit or a zoom closer than this would push the glass out of the window.
export function inViewDistance(kind, volume, target, dir, fov, aspect) {
  return fitDistance(framedCorners(kind, volume), target, dir, fov, aspect, 1, 1);
}

// Camera goal {fov, position, target, orbitMax, far} for a framing kind.
// minDistance is the orbit's minimum distance for the volume.
export function frameView(kind, volume, aspect, minDistance = 0) {
  if (kind === 'wallpaper') {
    const goal = immersiveGoal(volume);
    return Object.freeze({ ...goal, orbitMax: null, far: null });
  }
  const giant = kind === 'orbit3d';
  const fov = giant ? 34 : 25;
  const targetY = (giant ? 0.46 : 0.5) * volume.height;
  const offset = giant ? [5, 7.5, 22] : [0, 5.15 - targetY, 22.8];
  const fit = FITS[kind] ?? FITS.wide;
  const target = [0, targetY, 0];
  const dir = normalize(offset);
  let distance = fitDistance(framedCorners(kind, volume), target, dir, fov, aspect, fit.fillX, fit.fillY);
  if (giant) distance *= 1.08;
  distance = Math.max(distance, minDistance);
  const orbitMax = Math.max(36, 1.65 * distance);
  return Object.freeze({
    fov,
    target,
    position: add(target, scale(dir, distance)),
    distance,
    orbitMax,
    far: Math.max(95, orbitMax + 30),
  });
}

// One step of a camera transition: the blend factor for dt seconds.
export function transitionFactor(dt) {
  return 1 - Math.exp(-8 * dt);
}

export const TRANSITION_DONE = 0.004;
