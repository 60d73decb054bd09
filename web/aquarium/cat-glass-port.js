// What the cat glass controller needs of the scene: the tank's geometry, a
// world point as page fractions, and a page fraction back onto the front
// glass (none while the canvas has no size or the ray points away).
import * as THREE from 'three';
import { pickPlaneZ } from './pointer.js';

export function createCatGlassPort(tank) {
  const { state } = tank;
  const { camera } = tank.stage;
  return Object.freeze({
    geometry: () => ({
      halfWidth: state.volume.halfWidth,
      halfDepth: state.volume.halfDepth,
      bounds: state.bounds,
      atCatCorner: tank.rig.atCatCorner,
      aspect: camera.aspect,
    }),
    toPage(p) {
      const v = new THREE.Vector3(p[0], p[1], p[2]).project(camera);
      return { x: (v.x + 1) / 2, y: (1 - v.y) / 2 };
    },
    fromPage(f) {
      if (!state.hostWidth || !state.hostHeight) return null;
      return pickPlaneZ(tank.pointer.rayAt(2 * f.x - 1, 1 - 2 * f.y), state.volume.halfDepth);
    },
  });
}
