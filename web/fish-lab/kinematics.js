// Scalar motion helpers shared by the fish modules. Every helper that takes a
// time step leaves its state alone when the step is not a finite positive
// number, so a stalled or broken clock never produces NaN poses.

import { clamp } from '../lib/math.js';

const usable = (dt) => Number.isFinite(dt) && dt > 0;

// Angle folded into (-π, π].
export function wrapAngle(a) {
  return Math.atan2(Math.sin(a), Math.cos(a));
}

// Hermite step of x between edge0 and edge1 (GLSL argument order).
export function smoothstep(edge0, edge1, x) {
  if (edge0 === edge1) return x < edge0 ? 0 : 1;
  const t = clamp((x - edge0) / (edge1 - edge0), 0, 1);
  return t * t * (3 - 2 * t);
}

// The one-argument form: smoothstep over 0..1.
export function smooth01(x) {
  const t = clamp(x, 0, 1);
  return t * t * (3 - 2 * t);
}

// Exponential approach of the value x towards the target y.
export function damp(x, y, rate, dt) {
  if (!usable(dt)) return x;
  return y + (x - y) * Math.exp(-rate * dt);
}

// Highest speed from which a body braking at `acceleration` stops within `distance`.
export function arriveSpeed(distance, acceleration) {
  return Math.sqrt(2 * acceleration * Math.max(0, distance));
}

// Critically damped spring in closed form, so any step length gives the same
// path. The velocity lives in state[key]; returns the new value.
export function spring(state, key, value, target, rate, dt) {
  if (!usable(dt)) return value;
  const next = springBy(state[key], value, target, rate, dt);
  state[key] = springOut.velocity;
  return next;
}

// The spring for a velocity the caller keeps in a field of its own (a field
// picked by a string is a slow keyed lookup on the hot path): returns the
// new value and leaves the new velocity in springOut.velocity (the given one,
// untouched, when dt is not usable).
export const springOut = { velocity: 0 };

export function springBy(velocity, value, target, rate, dt) {
  if (!usable(dt)) {
    springOut.velocity = velocity;
    return value;
  }
  const v = Number.isFinite(velocity) ? velocity : 0;
  const d = value - target;
  const q = v + rate * d;
  const e = Math.exp(-rate * dt);
  springOut.velocity = (v - rate * q * dt) * e;
  return target + (d + q * dt) * e;
}
