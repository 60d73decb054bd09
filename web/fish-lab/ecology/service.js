// The navigation service a fish follows this frame.

// The first present service wins; the cat glass waits while the fish escapes.
export function navigationTarget(fish) {
  if (fish.glassTarget && !(fish.escapeTimer > 0)) return fish.glassTarget;
  return fish.probeTarget || fish.pointerTarget || fish.decorTask || null;
}
