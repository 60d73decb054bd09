// A school of drawn fish in the mini tank, seen by the mini tank's camera:
// small schooling fish and larger solo ones, placed as the tank spawns them.
// Shared by the soak test and the school benchmark.
import * as THREE from 'three';
import { HybridFishSystem } from '../../web/fish-lab/spine-fish-system.js';

export function miniTankCamera() {
  const c = new THREE.PerspectiveCamera(25, 0.66, 0.08, 95);
  c.position.set(5.8, 6.8, 23.2);
  c.lookAt(0.05, 4.42, 0);
  c.updateMatrixWorld();
  return c;
}

export function drawnSchool(count, { obstacles = [], rosterPrefix = 'fish' } = {}) {
  const bounds = { minX: -2.12, maxX: 2.12, minY: 0.98, maxY: 7.74, minZ: -2.12, maxZ: 2.12 };
  const school = new HybridFishSystem({ bounds, camera: miniTankCamera() });
  school.setObstacles(obstacles);
  for (let i = 0; i < count; i++) {
    const small = i % 3 !== 2;
    school.addFish(small ? 'tetra' : 'betta', {
      texture: new THREE.Texture(),
      drawn: true,
      schooling: small,
      scale: small ? 0.38 : 0.78,
      rarity: small ? 'common' : 'rare',
      speciesId: small ? 'drawn-small' : 'drawn-medium',
      rosterId: `${rosterPrefix}-${i}`,
      position: new THREE.Vector3(((i % 3) - 1) * 0.57, small ? 0.93 + 0.15 * (i % 3) : 3.18 + 0.3 * (i % 3), small ? 0.65 : ((i % 5) - 2) * 0.28),
      yaw: small || i % 2 === 0 ? 0 : Math.PI,
      preferredDepth: small ? 0.65 : ((i % 5) - 2) * 0.28,
    });
  }
  return school;
}
