// The two side mirrors the side panes reflect: render targets seen from the
// main camera reflected in the planes x = ∓ half width.
import * as THREE from 'three';
import { sceneTarget } from './scene-target.js';
import { BASE } from './tiers.js';

export function createMirrors(halfFloat) {
  // Index 0 the left pane, 1 the right; each pane's glass reads its texture
  // and view-projection matrix.
  // The refraction target's layout, so the mirrors reuse the draw routines
  // the refraction pass built.
  const list = [-1, 1].map((side) => {
    const target = sceneTarget(halfFloat);
    return { target, texture: target.texture, matrix: new THREE.Matrix4(), x: (side * BASE.width) / 2, camera: new THREE.PerspectiveCamera() };
  });
  const reflectedTarget = new THREE.Vector3();

  return {
    list,
    setPlanes(halfWidth) {
      list[0].x = -halfWidth;
      list[1].x = halfWidth;
    },
    setSize(width, height) {
      for (const m of list) m.target.setSize(width, height);
    },
    // Renders mirror k of the scene as `camera`, orbiting `orbitTarget`, sees it.
    render(k, renderer, scene, camera, orbitTarget) {
      const m = list[k];
      const c = m.camera;
      c.copy(camera);
      c.position.set(2 * m.x - camera.position.x, camera.position.y, camera.position.z);
      reflectedTarget.set(2 * m.x - orbitTarget.x, orbitTarget.y, orbitTarget.z);
      c.lookAt(reflectedTarget);
      c.updateMatrixWorld();
      c.layers.set(0);
      m.matrix.multiplyMatrices(c.projectionMatrix, c.matrixWorldInverse);
      renderer.setRenderTarget(m.target);
      renderer.render(scene, c);
    },
    dispose() {
      for (const m of list) {
        m.target.depthTexture.dispose();
        m.target.dispose();
      }
    },
  };
}
