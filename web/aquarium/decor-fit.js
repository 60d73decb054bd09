// The giant tank seen from outside is shallow for its width: decor placed
// for the mini tank may stand past its glass or its water. One fit pass
// shrinks and shifts the shown copies (never the saved poses) so each
// object fits. Pure; the tank runs the passes against the decor scene.
import { isGiantOrbit } from './tiers.js';

export const FIT_PASSES = 3;
const SIDE_MARGIN = 0.18;
const DEPTH_MARGIN = 0.2;
const TOP_MARGIN = 0.22 + 0.1;

export function needsFit(state) {
  return isGiantOrbit(state.tier, state.view);
}

// items: the items as stored; shown: the copies of the last pass (same
// order); boxes: id → world Box3 measured for `shown`; volume: the tank's.
// Returns the next copies, or null when nothing changes.
export function fitPass(items, shown, boxes, volume) {
  const limitX = volume.halfWidth - SIDE_MARGIN;
  const limitZ = volume.halfDepth - DEPTH_MARGIN;
  let changed = false;
  const next = items.map((item, i) => {
    const current = shown[i];
    const box = boxes.get(item?.id);
    const pose = item?.pose;
    if (!box || box.isEmpty() || !pose || !current?.pose) return current;
    const shownScale = current.pose.scale;
    const poseScale = Number.isFinite(pose.scale) ? pose.scale : 1;
    if (!(shownScale > 0)) return current;
    const back = poseScale / shownScale;
    const width = (box.max.x - box.min.x) * back;
    const depth = (box.max.z - box.min.z) * back;
    const height = (box.max.y - box.min.y) * back;
    if (![width, depth, height].every((v) => Number.isFinite(v) && v > 0)) return current;
    const fit = Math.min(1, (2 * limitX) / width, (2 * limitZ) / depth, (volume.level - TOP_MARGIN - box.min.y) / height);
    const scale = Math.max(0.35, poseScale * fit);
    // The box at the new scale around the object's own position.
    const k = scale / shownScale;
    const px = current.pose.x * volume.scale.x;
    const pz = current.pose.z * volume.scale.z;
    const spanX = [px + (box.min.x - px) * k, px + (box.max.x - px) * k];
    const spanZ = [pz + (box.min.z - pz) * k, pz + (box.max.z - pz) * k];
    const shift = (lo, hi, limit) => (hi > limit ? limit - hi : lo < -limit ? -limit - lo : 0);
    const x = current.pose.x + shift(spanX[0], spanX[1], limitX) / volume.scale.x;
    const z = current.pose.z + shift(spanZ[0], spanZ[1], limitZ) / volume.scale.z;
    if (Math.abs(scale - shownScale) < 1e-6 && Math.abs(x - current.pose.x) < 1e-6 && Math.abs(z - current.pose.z) < 1e-6) return current;
    changed = true;
    return { ...current, pose: { ...current.pose, x, z, scale } };
  });
  return changed ? next : null;
}
