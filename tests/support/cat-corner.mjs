// The attached mini tank's view without a renderer: a camera at the fixed
// cat-corner pose, and the three functions the cat glass controller asks of
// the scene, built from it as the tank builds them.
import * as THREE from 'three';
import { catCornerPose } from '../../web/aquarium/framing.js';
import { pickPlaneZ } from '../../web/aquarium/pointer.js';
import { tankVolume } from '../../web/aquarium/tiers.js';

export const MINI_ASPECT = 0.66;

export function catCornerView(bounds, { aspect = MINI_ASPECT, catCorner = true } = {}) {
  const pose = catCornerPose();
  const camera = new THREE.PerspectiveCamera(pose.fov, aspect, 0.08, 95);
  camera.position.set(...pose.position);
  camera.lookAt(...pose.target);
  camera.updateMatrixWorld();
  camera.updateProjectionMatrix();
  const volume = tankVolume('mini', 'orbit3d', aspect);
  const raycaster = new THREE.Raycaster();
  const ndc = new THREE.Vector2();
  return {
    camera,
    project(point) {
      const v = Array.isArray(point) ? new THREE.Vector3(...point) : new THREE.Vector3(point.x, point.y, point.z);
      v.project(camera);
      const x = (v.x + 1) / 2;
      const y = (1 - v.y) / 2;
      return Number.isFinite(x) && Number.isFinite(y) ? [x, y] : null;
    },
    unprojectFront([x, y]) {
      ndc.set(2 * x - 1, 1 - 2 * y);
      raycaster.setFromCamera(ndc, camera);
      const { origin, direction } = raycaster.ray;
      const p = pickPlaneZ({ origin: origin.toArray(), dir: direction.toArray() }, volume.halfDepth);
      return p ? new THREE.Vector3(p.x, p.y, p.z) : null;
    },
    geometry: () => ({ halfWidth: volume.halfWidth, halfDepth: volume.halfDepth, catCorner, aspect, bounds }),
  };
}
