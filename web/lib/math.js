// Scalar helpers with no domain, shared by the tank, the fish and the pages.

export function clamp(x, lo, hi) {
  return x < lo ? lo : x > hi ? hi : x;
}

export function lerp(a, b, t) {
  return a + (b - a) * t;
}

// The one seeded generator: a 32-bit linear congruential generator with
// Numerical Recipes' constants, values in [0, 1). The seed is read as a
// 32-bit integer, so one seed always gives one sequence, and frames, sand
// and decor that draw from it repeat.
export function seededRandom(seed) {
  let state = seed | 0;
  return function next() {
    state = (Math.imul(1664525, state) + 1013904223) | 0;
    return (state >>> 0) / 4294967296;
  };
}
