// The base (mini) tank, its swells and the sun ray.
import { BASE } from '../aquarium/tiers.js';

export const WIDTH = BASE.width;
export const DEPTH = BASE.depth;
export const HEIGHT = BASE.height;
export const LEVEL = BASE.level;

export const swells = Object.freeze([
  Object.freeze([0.92, 0.39, 2.85, 0.022, 1.8]),
  Object.freeze([-0.36, 0.93, 4.9, 0.015, 2.3]),
  Object.freeze([0.28, -0.96, 8.1, 0.007, 2.9]),
  Object.freeze([0.78, -0.62, 13.6, 0.0028, 3.55]),
]);

export function swellTable() {
  return Object.freeze(
    swells.map(([x, z, k, amplitude, speed]) => {
      const len = Math.hypot(x, z);
      return Object.freeze({ dirX: x / len, dirZ: z / len, k, amplitude, speed });
    }),
  );
}

export const LIGHT_DIR = Object.freeze(
  (() => {
    const len = Math.hypot(0.16, -1, 0.12);
    return [0.16 / len, -1 / len, 0.12 / len];
  })(),
);
