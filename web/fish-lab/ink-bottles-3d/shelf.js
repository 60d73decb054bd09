// The gallery's cabinet: every bottle of the chosen tiers on lit shelves
// with brass plates, framed by an orthographic camera that eases to the
// selected bottle. Selecting by pointer, Enter or `select` tells the
// caller; arrows and Escape only move the view.
import * as THREE from 'three';
import { createBottle } from './bottle.js';
import { emptyPlateTexts, filterOf, neighbour, plateTexts, selectionZoom, shelfLayout } from './shelf-layout.js';
import { MAX_PIXEL_RATIO, createPresenter, createRenderer, releaseRenderer } from './renderer.js';
import { createBottleLighting } from './studio-lights.js';
import { createShelfProps } from './shelf-props.js';
import { createViewLoop } from './view-loop.js';

const EASE_RATE = 6;
const SELECTED_SPIN = 0.26;
const DRAG_THRESHOLD = 2;
const DRAG_TURN = 0.016;
const MARGIN = 0.9;

export function mountShelf(container, rows, options = {}) {
  const doc = container.ownerDocument;
  const win = doc.defaultView;
  const canvas = doc.createElement('canvas');
  canvas.tabIndex = 0;
  Object.assign(canvas.style, { width: '100%', height: '100%', display: 'block', outline: 'none' });
  container.appendChild(canvas);
  const renderer = createRenderer(canvas);
  const scene = new THREE.Scene();
  const camera = new THREE.OrthographicCamera(-1, 1, 1, -1, 0.1, 100);
  camera.position.set(0, 0, 20);
  const lighting = createBottleLighting(renderer, scene);
  const presenter = createPresenter(renderer, scene, camera, options.bloom !== false);
  const cabinet = new THREE.Group();
  scene.add(cabinet);
  const raycaster = new THREE.Raycaster();
  let settings = { tierFilter: 'low', selectedId: null, language: 'en', onSelect: null, ...options };
  let props = null;
  let layout = { items: [], width: 1, height: 1 };
  let slots = []; // {item, bottle, pickables}
  let selected = -1;
  let viewHeight = 1;
  let aspect = 1;
  const eased = { x: 0, y: 0, zoom: 1 };
  let disposed = false;

  function clearCabinet() {
    for (const slot of slots) slot.bottle.dispose();
    slots = [];
    cabinet.clear();
    props?.dispose();
  }

  function build(nextRows) {
    clearCabinet();
    props = createShelfProps(doc);
    const filter = filterOf(settings.tierFilter);
    layout = shelfLayout(nextRows, filter);
    const width = Math.max(layout.width, 6);
    cabinet.add(props.back(width, layout.height + 4, -layout.height / 2 + 1));
    if (layout.items.length === 0) {
      const plate = props.plate(emptyPlateTexts(settings.language));
      plate.position.set(0, 0.4, 0.75);
      cabinet.add(props.board(width, 0), plate);
    }
    const boards = new Set();
    for (const [index, item] of layout.items.entries()) {
      if (!boards.has(item.shelf)) {
        boards.add(item.shelf);
        cabinet.add(props.board(width, item.y));
      }
      const bottle = createBottle(item.ink, { ...item.visual, quality: 'hero' });
      bottle.group.position.set(item.x, item.y, 0);
      bottle.group.scale.setScalar(item.scale);
      bottle.group.rotation.y = item.turn;
      bottle.group.addEventListener('model-changed', () => loop?.invalidate());
      const plate = props.plate(plateTexts(item.ink, settings.language));
      plate.position.set(item.x, item.y - 0.3, 0.75);
      const pickables = [bottle.group, plate];
      cabinet.add(bottle.group, plate);
      if (!item.visual.locked) {
        const glow = props.glow(item.ink.base);
        glow.position.set(item.x, item.y + 0.005, 0);
        cabinet.add(glow);
      }
      for (const p of pickables) p.traverse((o) => (o.userData.slot = index));
      slots.push({ item, bottle, pickables });
    }
    const top = 2.4;
    cabinet.position.y = (layout.height - top) / 2 - 0.4;
    viewHeight = Math.max(layout.height + MARGIN, (width + MARGIN) / aspect);
    const found = slots.findIndex((s) => s.item.ink.id === settings.selectedId);
    selected = found;
    loop?.invalidate();
  }

  function resize() {
    const width = container.clientWidth || 1;
    const height = container.clientHeight || 1;
    renderer.setPixelRatio(Math.min(win.devicePixelRatio || 1, MAX_PIXEL_RATIO));
    renderer.setSize(width, height, false);
    presenter.setSize(width, height);
    aspect = width / height;
    viewHeight = Math.max(layout.height + MARGIN, (Math.max(layout.width, 6) + MARGIN) / aspect);
    loop?.invalidate();
  }

  function goal() {
    if (selected < 0) return { x: 0, y: 0, zoom: 1 };
    const { item } = slots[selected];
    return { x: item.x, y: item.y + cabinet.position.y + 0.7 * item.scale, zoom: selectionZoom(viewHeight, item.scale) };
  }

  function placeCamera(dt) {
    const target = goal();
    const k = dt > 0 ? 1 - Math.exp(-EASE_RATE * dt) : 0;
    for (const key of ['x', 'y', 'zoom']) eased[key] += (target[key] - eased[key]) * k;
    const half = viewHeight / 2;
    Object.assign(camera, { left: -half * aspect, right: half * aspect, top: half, bottom: -half, zoom: eased.zoom });
    camera.position.set(eased.x, eased.y, 20);
    camera.updateProjectionMatrix();
  }

  function choose(index, tell) {
    selected = index;
    settings.selectedId = index >= 0 ? slots[index].item.ink.id : null;
    loop.invalidate();
    if (tell && index >= 0) settings.onSelect?.(slots[index].item.row);
  }

  function pick(event) {
    const rect = canvas.getBoundingClientRect();
    const pointer = new THREE.Vector2(((event.clientX - rect.left) / rect.width) * 2 - 1, -((event.clientY - rect.top) / rect.height) * 2 + 1);
    raycaster.setFromCamera(pointer, camera);
    const hit = raycaster
      .intersectObjects(
        slots.flatMap((s) => s.pickables),
        true,
      )
      .find((h) => h.object.userData.slot !== undefined);
    return hit ? hit.object.userData.slot : -1;
  }

  let press = null;
  const onPointerDown = (event) => {
    press = { x: event.clientX, last: event.clientX, dragging: false };
  };
  const onPointerMove = (event) => {
    if (!press) return;
    if (!press.dragging && Math.abs(event.clientX - press.x) > DRAG_THRESHOLD) press.dragging = true;
    if (press.dragging && selected >= 0) {
      slots[selected].bottle.group.rotation.y += (event.clientX - press.last) * DRAG_TURN;
      loop.invalidate();
    }
    press.last = event.clientX;
  };
  const onPointerUp = (event) => {
    if (press && !press.dragging) {
      const index = pick(event);
      if (index >= 0) choose(index, true);
    }
    press = null;
  };
  const onKey = (event) => {
    if (event.key === 'Escape') choose(-1, false);
    else if (event.key === 'Enter') choose(selected >= 0 ? selected : slots.length ? 0 : -1, true);
    else if (event.key.startsWith('Arrow')) choose(neighbour(layout.items, selected, event.key), false);
    else return;
    event.preventDefault();
  };
  canvas.addEventListener('pointerdown', onPointerDown);
  canvas.addEventListener('pointermove', onPointerMove);
  canvas.addEventListener('pointerup', onPointerUp);
  canvas.addEventListener('keydown', onKey);
  // The canvas is ours; the caller hears of a lost context on its container.
  // A lost context is not waited back: the caller shows the 2D bottles.
  const onLost = () => {
    loop.stop();
    container.dispatchEvent(new Event('webglcontextlost'));
  };
  canvas.addEventListener('webglcontextlost', onLost);

  let loop = null;
  resize();
  build(rows);
  placeCamera(0);
  Object.assign(eased, goal());
  loop = createViewLoop(canvas, (dt, moving) => {
    placeCamera(moving ? dt : 1);
    slots.forEach((slot, k) => {
      if (k === selected && moving && !press?.dragging) slot.bottle.group.rotation.y += SELECTED_SPIN * dt;
      slot.bottle.update(moving ? dt : 0);
    });
    lighting.prepare();
    presenter.render();
  });

  return {
    updateEntries(nextRows, nextOptions = {}) {
      if (disposed) return;
      settings = { ...settings, ...nextOptions };
      build(nextRows);
    },
    select(inkId) {
      if (disposed) return;
      const index = slots.findIndex((s) => s.item.ink.id === inkId);
      if (index >= 0) choose(index, true);
    },
    resize() {
      if (!disposed) resize();
    },
    dispose() {
      if (disposed) return;
      disposed = true;
      loop.stop();
      for (const [type, fn] of [
        ['pointerdown', onPointerDown],
        ['pointermove', onPointerMove],
        ['pointerup', onPointerUp],
        ['keydown', onKey],
      ])
        canvas.removeEventListener(type, fn);
      clearCabinet();
      presenter.dispose();
      lighting.remove();
      releaseRenderer(renderer);
      canvas.remove();
    },
  };
}
