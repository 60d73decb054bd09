// The decor map's arithmetic: where a pin sits on the square stage, how a
// pointer offset moves a piece, the quick turns and size steps, and the
// tidy rows of "arrange".
import { clamp } from '../../lib/math.js';
import { SCALE_MAX, SCALE_MIN, wrapAngle } from '../decor.js';

// Tank units from the centre to 45 % of the stage.
const MAP_REACH = 2.05;
const MAP_SHARE = 0.45;
export const DRAG_THRESHOLD_PX = 3;
export const TURN_STEP = Math.PI / 6;
export const SCALE_STEP = 0.1;

const percent = (value) => clamp(50 + (value / MAP_REACH) * MAP_SHARE * 100, 5, 95);

// → {left, top} in percent of the stage.
export function pinPlace(pose) {
  return { left: percent(pose.x), top: percent(pose.z) };
}

export function pinSize(scale) {
  return Math.max(0.85, Math.min(1.2, 1 + (scale - 1) * 0.5));
}

// The start pose moved by a pointer offset (px) on a stage of the given size (px).
export function draggedPosition(start, dx, dy, width, height) {
  return {
    x: start.x + (width > 0 ? (dx / width) * (MAP_REACH / MAP_SHARE) : 0),
    z: start.z + (height > 0 ? (dy / height) * (MAP_REACH / MAP_SHARE) : 0),
  };
}

export const movedEnough = (dx, dy) => Math.hypot(dx, dy) >= DRAG_THRESHOLD_PX;

// One clock hour (30°) either way; the angle keeps going round instead of
// stopping at a half turn.
export function turned(yaw, direction) {
  return wrapAngle(yaw + direction * TURN_STEP);
}

export function resized(scale, direction) {
  return Math.round(clamp(scale + direction * SCALE_STEP, SCALE_MIN, SCALE_MAX) * 100) / 100;
}

// edges: the edge of each placed piece at its scale, decor first, then
// plants → their {x, z} in that order.
export function arrangedPositions(edges) {
  const n = edges.length;
  return edges.map((edge, k) => {
    const t = n === 1 ? 0 : (k / (n - 1)) * 2 - 1;
    const depth = Math.min(edge, 1.4) * (k % 2 === 0 ? -0.45 : 0.35);
    return { x: clamp(t * Math.min(edge, 1.64), -edge, edge), z: clamp(depth, -edge, edge) };
  });
}
