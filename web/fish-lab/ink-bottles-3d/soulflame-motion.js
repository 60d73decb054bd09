// The moving parts of the soulflame bottle as plain sums: the liquid's
// slosh spring, the flame's size, the light's flicker and the ember rates.
// Pure, stepped by the caller.
import { toLevel } from './fill.js';

export const SLOSH = Object.freeze({ stiffness: 49, damping: 7.1, rate: 120, limit: 0.65 });
export const LAVA_STEPS = Object.freeze({ hero: 28, thumb: 16 });
export const FLAME_STEPS = Object.freeze({ hero: 32, thumb: 18 });

// How far the liquid may tilt at a level: a full or nearly empty bottle
// barely sloshes.
export function sloshReach(level) {
  return SLOSH.limit * Math.max(0.03, Math.sin(Math.PI * toLevel(level)));
}

// A damped spring for each tilt axis that chases the bottle's turn rate,
// integrated at a fixed 120 steps a second whatever the frame rate.
export function createSlosh() {
  const tilt = [0, 0];
  const speed = [0, 0];
  let carry = 0;
  return {
    tilt,
    // drive: [x, z] push (turn speed), level: the shown fill.
    step(dt, drive, level) {
      const h = 1 / SLOSH.rate;
      const reach = sloshReach(level);
      carry = Math.min(carry + Math.max(0, dt), 0.25);
      while (carry >= h) {
        carry -= h;
        for (let k = 0; k < 2; k++) {
          const accel = -SLOSH.stiffness * (tilt[k] - drive[k]) - SLOSH.damping * speed[k];
          speed[k] += accel * h;
          tilt[k] = Math.max(-reach, Math.min(reach, tilt[k] + speed[k] * h));
        }
      }
      return tilt;
    },
  };
}

export function flameScale(level) {
  const l = toLevel(level);
  return { height: 0.19 + 0.81 * l ** 1.62, width: 0.55 + 0.45 * l };
}

export function flamePulse(t) {
  return 0.88 + 0.14 * Math.sin(6.12 * t) + 0.08 * Math.sin(10.4 * t + 0.6);
}

// Intensity of the flame's point light.
export function flameLight(t, { level, emptyKeepsake, locked }) {
  if (locked) return 0;
  const pulse = flamePulse(t);
  if (emptyKeepsake || toLevel(level) === 0) return 0.11 * pulse;
  return (1.1 + 4.4 * toLevel(level)) * pulse;
}

// Embers a second for each system: surface and mouth sparks while filled,
// floor embers while empty; thumbnails half the rate; none when locked.
export function emberRates({ level, emptyKeepsake, locked }, quality) {
  if (locked) return { surface: 0, mouth: 0, floor: 0 };
  const l = emptyKeepsake ? 0 : toLevel(level);
  if (l === 0) return { surface: 0, mouth: 0, floor: 3.1 };
  const rate = (3 + 12 * l) * (quality === 'thumb' ? 0.5 : 1);
  return { surface: rate, mouth: rate, floor: 0 };
}
