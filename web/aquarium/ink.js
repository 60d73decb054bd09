// The drawn fish's skins and ink effects as parts of the tank: skins are
// prepared from the records' art and ink maps, the effects live in world
// units and read the current volume when they test a point.
import { ground } from '../art.js';
import { createDrawTrails, prepareDrawTexture } from '../fish-lab/draw-fish-vfx.js';

export const drawnSkins = Object.freeze({
  prepare: (record) => prepareDrawTexture(record),
  dispose: (skin) => skin?.dispose?.(),
});

export function buildInk(tank) {
  const { state, stage } = tank;
  const inside = (p) => {
    const v = state.volume;
    return Math.abs(p.x) < v.halfWidth && Math.abs(p.z) < v.halfDepth && p.y > 0 && p.y < v.level;
  };
  // The sand's height in world units (the bed is built in base-tank units).
  const sand = (x, z) => {
    const { scale } = state.volume;
    return ground(x / scale.x, z / scale.z) * scale.y;
  };
  return createDrawTrails(stage.scene, inside, sand, stage.camera);
}
