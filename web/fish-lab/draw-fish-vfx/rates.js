// How often an ink emits, and how many whole emissions a frame yields. A
// non-finite step or rate yields nothing, and one frame never emits more
// than MAX_EMISSIONS from one emitter, so a bad value cannot stall a frame.
import { effectiveInkRate } from '../fx-config.js';

export const MAX_EMISSIONS = 30;
// Soulflame embers per second by coverage level; a trace of soulflame has
// no flame.
export const SOULFLAME_RATE = Object.freeze({ accent: 3.8, local: 11.5, awakening: 26 });

const finiteOr0 = (v) => (Number.isFinite(v) ? v : 0);

export function emitterRate(emitter, fish) {
  const { ink, stats } = emitter;
  const rate = ink.style === 'soulflame' ? (SOULFLAME_RATE[stats.level] ?? 0) : effectiveInkRate(ink, stats.pixels, stats.boost, fish);
  return rate > 0 ? finiteOr0(rate) : 0;
}

// carry.clock: the emitter's fraction carried from the last frame, moved on
// in place. Returns the whole emissions due now.
export function takeEmissions(carry, dt, rate) {
  const step = finiteOr0(dt) > 0 && finiteOr0(rate) > 0 ? dt * rate : 0;
  const total = Math.max(0, finiteOr0(carry.clock)) + step;
  const whole = Math.floor(total);
  carry.clock = total - whole;
  return Math.min(whole, MAX_EMISSIONS);
}

// The frame step: capped, and 0 for anything that is not a finite
// positive number.
export function frameStep(dt, maxStep) {
  return Number.isFinite(dt) && dt > 0 ? Math.min(dt, maxStep) : 0;
}
