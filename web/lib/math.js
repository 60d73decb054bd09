// Scalar helpers with no domain, shared by the tank, the fish and the pages.

export function clamp(x, lo, hi) {
  return x < lo ? lo : x > hi ? hi : x;
}

export function lerp(a, b, t) {
  return a + (b - a) * t;
}
