// The gallery's cabinet: every bottle of the chosen tiers on lit shelves
// with brass plates, framed by an orthographic camera that eases to the
// selected bottle. Selecting by pointer, Enter or `select` tells the
// caller; arrows and Escape only move the view. The parts: the cabinet's
// contents (shelf-cabinet.js), the camera (shelf-camera.js), pointer and
// keys (shelf-input.js), over the shared bottle view (bottle-view.js).
import * as THREE from 'three';
import { createBottleView } from './bottle-view.js';
import { createShelfCabinet } from './shelf-cabinet.js';
import { createShelfCamera } from './shelf-camera.js';
import { createShelfInput } from './shelf-input.js';
import { filterOf, fittedShelfLayout, neighbour } from './shelf-layout.js';

const SELECTED_SPIN = 0.26;

export function mountShelf(container, rows, options = {}) {
  const doc = container.ownerDocument;
  const canvas = doc.createElement('canvas');
  canvas.tabIndex = 0;
  Object.assign(canvas.style, { width: '100%', height: '100%', display: 'block', outline: 'none' });
  container.appendChild(canvas);
  const shelfCamera = createShelfCamera();
  const { camera } = shelfCamera;
  const view = createBottleView(canvas, { camera, bloom: options.bloom });
  const cabinet = createShelfCabinet(doc, () => view.invalidate());
  view.scene.add(cabinet.group);
  const raycaster = new THREE.Raycaster();
  let settings = { tierFilter: 'low', selectedId: null, language: 'en', onSelect: null, ...options };
  let selected = -1;
  let disposed = false;
  let shownRows = null;

  function build(nextRows) {
    shownRows = nextRows;
    cabinet.build(nextRows, settings, shelfCamera.aspect);
    shelfCamera.fit(cabinet.layout());
    selected = cabinet.indexOf(settings.selectedId);
    view.invalidate();
  }

  // A new shape of the view may lay the shelves out anew (side by side in
  // a wide view, one under the other in a narrow one).
  function resize() {
    const width = container.clientWidth || 1;
    const height = container.clientHeight || 1;
    shelfCamera.setAspect(view.resize(width, height), cabinet.layout());
    const bays = fittedShelfLayout(shownRows ?? [], filterOf(settings.tierFilter), shelfCamera.aspect).bays;
    if (shownRows !== null && bays !== cabinet.layout().bays) build(shownRows);
    view.invalidate();
  }

  const goal = () => shelfCamera.goal(cabinet.slots()[selected], cabinet.group.position.y);

  function choose(index, tell) {
    const slots = cabinet.slots();
    selected = index;
    settings.selectedId = index >= 0 ? slots[index].item.ink.id : null;
    view.invalidate();
    if (tell && index >= 0) settings.onSelect?.(slots[index].item.row);
  }

  function pick(event) {
    const rect = canvas.getBoundingClientRect();
    const pointer = new THREE.Vector2(((event.clientX - rect.left) / rect.width) * 2 - 1, -((event.clientY - rect.top) / rect.height) * 2 + 1);
    raycaster.setFromCamera(pointer, camera);
    const hit = raycaster
      .intersectObjects(
        cabinet.slots().flatMap((s) => s.pickables),
        true,
      )
      .find((h) => h.object.userData.slot !== undefined);
    return hit ? hit.object.userData.slot : -1;
  }

  const input = createShelfInput(canvas, {
    pick,
    choose,
    turn(angle) {
      cabinet.slots()[selected].bottle.group.rotation.y += angle;
      view.invalidate();
    },
    selected: () => selected,
    count: () => cabinet.slots().length,
    neighbour: (key) => neighbour(cabinet.layout().items, selected, key),
  });
  // The canvas is ours; the caller hears of a lost context on its container.
  // A lost context is not waited back: the caller shows the 2D bottles.
  const onLost = () => {
    view.stop();
    container.dispatchEvent(new Event('webglcontextlost'));
  };
  canvas.addEventListener('webglcontextlost', onLost);

  resize();
  build(rows);
  shelfCamera.place(0, goal());
  shelfCamera.jump(goal());
  view.start((dt, moving) => {
    shelfCamera.place(moving ? dt : 1, goal());
    cabinet.slots().forEach((slot, k) => {
      if (k === selected && moving && !input.dragging()) slot.bottle.group.rotation.y += SELECTED_SPIN * dt;
      slot.bottle.update(moving ? dt : 0);
    });
  });

  return {
    updateEntries(nextRows, nextOptions = {}) {
      if (disposed) return;
      settings = { ...settings, ...nextOptions };
      build(nextRows);
    },
    select(inkId) {
      if (disposed) return;
      const index = cabinet.indexOf(inkId);
      if (index >= 0) choose(index, true);
    },
    resize() {
      if (!disposed) resize();
    },
    dispose() {
      if (disposed) return;
      disposed = true;
      view.dispose(() => {
        input.dispose();
        cabinet.clear();
      });
      canvas.remove();
    },
  };
}
