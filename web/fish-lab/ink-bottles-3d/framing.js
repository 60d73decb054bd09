// Where the camera stands to show a bottle: a 32° view of its bounding box
// from slightly above and to the right. Pure.
export const BOTTLE_FOV = 32;
const HALF_FOV_TAN = Math.tan((16 * Math.PI) / 180);

// Room that some kinds need beyond their glass: the flame above the
// soulflame's mouth, the bubbles' rise, the prism's wide rays.
function roomFor(kind, height, width) {
  if (kind === 'soulflame') return { height: height + 0.8, width };
  if (kind === 'bubble') return { height: height + 0.43, width };
  if (kind === 'prism') return { height: Math.max(height, 2.1), width: Math.max(width, 1.96) };
  return { height, width };
}

// box: {height, width, centreY}; aspect: width / height of the view.
export function frameBottle(box, aspect, kind) {
  const { height, width } = roomFor(kind, box.height, box.width);
  const safeAspect = Number.isFinite(aspect) && aspect > 0 ? aspect : 1;
  const span = Math.max(height, width / Math.min(1.6, safeAspect), 0.8);
  const distance = (0.63 * span) / HALF_FOV_TAN;
  return {
    fov: BOTTLE_FOV,
    distance,
    position: [0.1 * distance, box.centreY + 0.105 * distance, distance],
    target: [0, box.centreY - 0.035, 0],
  };
}
