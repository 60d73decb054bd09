// The shelf's orthographic camera: it frames the whole cabinet and eases
// towards the selected bottle, zooming in on it.
import * as THREE from 'three';
import { FRAME_MARGIN, LEAST_WIDTH, selectionZoom } from './shelf-layout.js';

const EASE_RATE = 6;

export function createShelfCamera() {
  const camera = new THREE.OrthographicCamera(-1, 1, 1, -1, 0.1, 100);
  camera.position.set(0, 0, 20);
  const eased = { x: 0, y: 0, zoom: 1 };
  let viewHeight = 1;
  let aspect = 1;

  // The height that shows the whole cabinet at the current aspect.
  function fit(layout) {
    viewHeight = Math.max(layout.height + FRAME_MARGIN, (Math.max(layout.width, LEAST_WIDTH) + FRAME_MARGIN) / aspect);
  }

  // Where the camera heads: the selected slot, or the whole cabinet.
  function goal(slot, cabinetY) {
    if (!slot) return { x: 0, y: 0, zoom: 1 };
    const { item } = slot;
    return { x: item.x, y: item.y + cabinetY + 0.7 * item.scale, zoom: selectionZoom(viewHeight, item.scale) };
  }

  // Eases by dt towards target (0: stays) and sets the camera.
  function place(dt, target) {
    const k = dt > 0 ? 1 - Math.exp(-EASE_RATE * dt) : 0;
    for (const key of ['x', 'y', 'zoom']) eased[key] += (target[key] - eased[key]) * k;
    const half = viewHeight / 2;
    Object.assign(camera, { left: -half * aspect, right: half * aspect, top: half, bottom: -half, zoom: eased.zoom });
    camera.position.set(eased.x, eased.y, 20);
    camera.updateProjectionMatrix();
  }

  return {
    camera,
    fit,
    goal,
    place,
    get aspect() {
      return aspect;
    },
    setAspect(next, layout) {
      aspect = next;
      fit(layout);
    },
    // Jumps to target without easing.
    jump: (target) => Object.assign(eased, target),
  };
}
