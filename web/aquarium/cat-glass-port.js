// What the cat glass controller needs of the scene: a world point as page
// fractions, a page fraction back onto the front glass (none while the
// canvas has no size or the ray points away), and the tank's geometry.
import * as THREE from 'three';
import { pickPlaneZ } from './pointer.js';

const finite = (...values) => values.every(Number.isFinite);

export function createCatGlassPort(tank) {
  const { state } = tank;
  const { camera } = tank.stage;
  const at = new THREE.Vector3();
  return Object.freeze({
    // point: a Vector3 or [x, y, z]; [x, y] of the page, or null.
    project(point) {
      if (Array.isArray(point)) at.set(point[0], point[1], point[2]);
      else if (point) at.set(point.x, point.y, point.z);
      else return null;
      at.project(camera);
      const x = (at.x + 1) / 2;
      const y = (1 - at.y) / 2;
      return finite(x, y) ? [x, y] : null;
    },
    // [x, y] of the page onto the front glass, z = +halfDepth.
    unprojectFront(fraction) {
      if (!Array.isArray(fraction) || !finite(fraction[0], fraction[1])) return null;
      if (!state.hostWidth || !state.hostHeight) return null;
      const p = pickPlaneZ(tank.pointer.rayAt(2 * fraction[0] - 1, 1 - 2 * fraction[1]), state.volume.halfDepth);
      return p && finite(p.x, p.y, p.z) ? new THREE.Vector3(p.x, p.y, p.z) : null;
    },
    geometry: () => ({
      halfWidth: state.volume.halfWidth,
      halfDepth: state.volume.halfDepth,
      catCorner: tank.rig.atCatCorner,
      aspect: camera.aspect,
      bounds: state.bounds,
    }),
  });
}
