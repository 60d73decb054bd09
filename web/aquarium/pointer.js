// Pointer and ripple rules of the tank. Pure: rays are {origin, dir} with
// [x, y, z] arrays.

export const DRAG_PIXELS = 7;
export const HOVER_INTERVAL = 0.065;
export const HOVER_SPACING = 0.12;
export const DESKTOP_INTERVAL = 0.09;
export const DESKTOP_MIN_MOVE = 0.009;

export const RIPPLE_SOURCES = Object.freeze(['hover', 'click', 'desktop', 'fish-surface', 'fish-wall', 'external']);

// Drop strength and radius of a ripple.
export function rippleDrop(strong) {
  return strong ? Object.freeze({ strength: 0.22, radius: 0.068 }) : Object.freeze({ strength: 0.075, radius: 0.042 });
}

// Where a ray meets the water surface (y = level) inside the glass, or null.
export function pickWater(ray, level, halfWidth, halfDepth) {
  const dy = ray.dir[1];
  if (Math.abs(dy) < 0.02) return null;
  const t = (level - ray.origin[1]) / dy;
  if (!(t > 0)) return null;
  const x = ray.origin[0] + ray.dir[0] * t;
  const z = ray.origin[2] + ray.dir[2] * t;
  if (Math.abs(x) >= halfWidth - 0.02 || Math.abs(z) >= halfDepth - 0.02) return null;
  return { x, y: level, z };
}

// Where a ray meets the tank's middle plane z = 0 under the water, or null.
export function pickMiddle(ray, level, halfWidth) {
  const dz = ray.dir[2];
  if (dz === 0) return null;
  const t = -ray.origin[2] / dz;
  if (!(t > 0)) return null;
  const x = ray.origin[0] + ray.dir[0] * t;
  const y = ray.origin[1] + ray.dir[1] * t;
  if (!(Math.abs(x) < halfWidth && y > 0.45 && y < level)) return null;
  return { x, y, z: 0 };
}

// A hover ripple needs some time and some distance since the last one.
export function hoverRippleDue(now, point, last) {
  if (!last) return true;
  return now - last.time >= HOVER_INTERVAL && Math.hypot(point.x - last.x, point.z - last.z) > HOVER_SPACING;
}

// Page fractions of an attached tank to the fish pointer in device
// coordinates; null outside. The mini tank's range is half-open.
export function fractionToPointer(f, halfOpen) {
  if (!f || !Number.isFinite(f.x) || !Number.isFinite(f.y)) return null;
  const inside = halfOpen ? f.x >= 0 && f.x < 1 && f.y >= 0 && f.y < 1 : f.x >= 0 && f.x <= 1 && f.y >= 0 && f.y <= 1;
  return inside ? { x: 2 * f.x - 1, y: 1 - 2 * f.y } : null;
}

// Where a ray meets the vertical plane z = const (the front glass), or null
// when it runs parallel or points away.
export function pickPlaneZ(ray, z) {
  const dz = ray.dir[2];
  if (dz === 0) return null;
  const t = (z - ray.origin[2]) / dz;
  if (!(t > 0)) return null;
  return { x: ray.origin[0] + ray.dir[0] * t, y: ray.origin[1] + ray.dir[1] * t, z };
}

export const WAKE_INTERVAL = 1.4;

// What a fish's wake remembers from frame to frame; seen is false until
// its first frame.
export function wakeMemo() {
  return { y: 0, nearWall: false, last: -Infinity, seen: false };
}

// A fish's wake ripple: crossing up through level − 0.66 breaks the surface;
// else, high in the water, newly coming within 0.50 of a side wall. memo
// (from wakeMemo) is brought up to this frame in place, so a frame makes no
// new record. Returns the ripple's source, or null when there is none.
export function fishWake(head, memo, level, halfWidth, now, busy) {
  const nearWall = halfWidth - Math.abs(head.x) < 0.5;
  let source = null;
  if (memo.seen && !busy && !(now - memo.last <= WAKE_INTERVAL)) {
    const surface = level - 0.66;
    if (memo.y < surface && head.y >= surface) source = 'fish-surface';
    else if (head.y > level - 1.25 && nearWall && !memo.nearWall) source = 'fish-wall';
  }
  memo.y = head.y;
  memo.nearWall = nearWall;
  memo.seen = true;
  if (source) memo.last = now;
  return source;
}
