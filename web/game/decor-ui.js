// The studio's decor panel: a top-down map of the tank floor with one pin
// per placed piece, the selected piece's quick and fine adjustments, and
// the list of decor and drawn plants to place or put away. Decor changes go
// through the decor store (the session relays its events); drawn-plant
// changes are written to the plant record and announced as "draw-plant".
// While a pin is dragged the tank previews the piece through
// "decor-preview"; the record changes only on release.
//
// Everything shown from a record (plant names above all) is set as text.
import { text as pageText } from '../locale.js';
import { STORAGE_KEYS } from '../lib/storage-keys.js';
import { lockedIds } from './aquascape.js';
import { DECOR, DRAWN_PLANT_KIND, SCALE_MAX, SCALE_MIN, drawnPlantEdge, normalizeDrawPlantPose, normalizePlacement, placementEdge } from './decor.js';
import { decorIconUrl } from './decor-icons.js';
import { DRAW_PLANT_EVENT, findDrawPlantSpot, readDrawPlants, writeDrawPlants } from './drawn-plants.js';
import { arrangedPositions, draggedPosition, movedEnough, pinPlace, pinSize, resized, turned } from './decor-ui/map-geometry.js';
import { createPreviewRelay } from './decor-ui/preview-relay.js';

const PLANT_MARK = '✿';
const DEGREE = 180 / Math.PI;

function element(doc, tag, className = '', content = null) {
  const node = doc.createElement(tag);
  if (className) node.className = className;
  if (content !== null) node.textContent = content;
  return node;
}

function button(doc, className, onClick) {
  const node = element(doc, 'button', className);
  node.type = 'button';
  node.addEventListener('click', onClick);
  return node;
}

const fixed2 = (value) => value.toFixed(2);

// What the panel shows, read fresh from the store and the plant record.
function readView(store, storage) {
  const scape = store.read();
  const locked = lockedIds(scape);
  const decor = scape.items.filter((item) => !locked.has(item.id)).map((item) => ({ id: item.id, kind: item.kind, pose: item.pose, plant: null }));
  const plants = readDrawPlants(storage).items.map((plant) => ({ id: plant.id, kind: DRAWN_PLANT_KIND, pose: plant.inTank ? plant.pose : null, plant }));
  return { scape, decor, plants, placed: [...decor, ...plants].filter((entry) => entry.pose) };
}

const edgeOf = (entry, scale) => (entry.plant ? drawnPlantEdge(entry.plant.aspect, scale) : placementEdge(entry.kind, scale));

// hud: the element the panel is built in; store: the decor store; inline:
// shown in place (else hidden until `open`); signal(topic, place, preview):
// the session's relay; language() → the page language; onError(error).
// The studio also hands over its vault store (gameStore); the layout view
// does not use it. storage, now and timers are the page's unless given.
export function mountDecorUI({
  hud,
  store,
  inline = true,
  signal,
  language = () => 'en',
  onError = console.error,
  storage = globalThis.localStorage,
  now = () => Date.now(),
  timers = {},
}) {
  const doc = hud.ownerDocument ?? globalThis.document;
  const win = doc.defaultView ?? null;
  const text = (key) => pageText(key, language());
  let selected = null;
  let drag = null;
  let dirty = false;
  let view = null;

  function report(error) {
    try {
      onError(error);
    } catch {
      // An error line that fails has nowhere further to go.
    }
  }

  function relay(topic, place = null, preview = null) {
    try {
      Promise.resolve(signal?.(topic, place, preview)).then(undefined, report);
    } catch (error) {
      report(error);
    }
  }

  const preview = createPreviewRelay((id, position) => relay('decor-preview', id, position), { now, ...timers });

  // ---- the frame, built once ----
  const root = element(doc, 'section', 'decor-panel');
  root.hidden = !inline;
  const kicker = element(doc, 'p', 'decor-kicker');
  const title = element(doc, 'h2', 'decor-title');
  const head = element(doc, 'header', 'decor-head');
  head.append(kicker, title);
  const close = inline ? null : button(doc, 'decor-close', () => closePanel());
  if (close) head.append(close);

  const backGlass = element(doc, 'span', 'decor-glass decor-glass-back');
  const frontGlass = element(doc, 'span', 'decor-glass decor-glass-front');
  const stage = element(doc, 'div', 'decor-stage');
  stage.setAttribute('role', 'group');
  const empty = element(doc, 'p', 'decor-empty');
  stage.append(empty);
  const arrange = button(doc, 'decor-arrange', () => arrangeAll());
  const stowEvery = button(doc, 'decor-stow-all', () => stowAll());
  const mapActions = element(doc, 'div', 'decor-map-actions');
  mapActions.append(arrange, stowEvery);
  const map = element(doc, 'div', 'decor-map');
  map.append(backGlass, stage, frontGlass, mapActions);

  const selectedLine = element(doc, 'p', 'decor-selected');
  const hint = element(doc, 'p', 'decor-hint');
  const quick = element(doc, 'div', 'decor-quick');
  quick.setAttribute('role', 'group');
  const quickButtons = [
    ['rotateLeft', () => changeSelected((pose) => ({ yaw: turned(pose.yaw, 1) }))],
    ['rotateRight', () => changeSelected((pose) => ({ yaw: turned(pose.yaw, -1) }))],
    ['shrink', () => changeSelected((pose) => ({ scale: resized(pose.scale, -1) }))],
    ['enlarge', () => changeSelected((pose) => ({ scale: resized(pose.scale, 1) }))],
    ['center', () => changeSelected(() => ({ x: 0, z: 0 }))],
    ['stowDecor', () => stow(selected)],
  ].map(([key, act]) => {
    const node = button(doc, `decor-quick-${key}`, act);
    quick.append(node);
    return [key, node];
  });
  const fineTitle = element(doc, 'h3', 'decor-fine-title');
  const fine = element(doc, 'div', 'decor-fine');
  fine.append(fineTitle);
  const sliders = [
    ['x', 'xLabel', 0.01, (pose) => pose.x, (value) => ({ x: value }), fixed2],
    ['z', 'zLabel', 0.01, (pose) => pose.z, (value) => ({ z: value }), fixed2],
    ['yaw', 'yawLabel', 1, (pose) => Math.round(pose.yaw * DEGREE), (value) => ({ yaw: value / DEGREE }), (value) => `${Math.round(value)}°`],
    ['scale', 'scaleLabel', 0.01, (pose) => pose.scale, (value) => ({ scale: value }), (value) => `${fixed2(value)}×`],
  ].map(([name, labelKey, step, read, patch, show]) => {
    const label = element(doc, 'label', `decor-slider decor-slider-${name}`);
    const caption = element(doc, 'span', 'decor-slider-label');
    const input = element(doc, 'input', 'decor-slider-input');
    input.type = 'range';
    input.step = String(step);
    const output = element(doc, 'output', 'decor-slider-value');
    label.append(caption, input, output);
    fine.append(label);
    input.addEventListener('input', () => changeSelected(() => patch(Number(input.value)), false));
    input.addEventListener('change', () => commitSelected());
    return { name, labelKey, read, show, caption, input, output };
  });
  const inspector = element(doc, 'div', 'decor-inspector');
  inspector.append(selectedLine, hint, quick, fine);

  const list = element(doc, 'ul', 'decor-list');
  const body = element(doc, 'div', 'decor-body');
  body.append(map, inspector, list);
  root.append(head, body);
  hud.append(root);

  // ---- reading ----
  const entryOf = (id) => (typeof id === 'number' ? view.decor.find((e) => e.id === id) : view.plants.find((e) => e.id === id)) ?? null;
  const nameOf = (entry) => (entry.plant ? entry.plant.name || text('drawnPlant') : text(`decor_${entry.kind}`));

  // ---- changes ----
  function changePlants(edit, place, announce = true) {
    try {
      writeDrawPlants(storage, (items) => items.map((plant) => edit(plant) ?? plant));
    } catch (error) {
      report(error);
      return;
    }
    if (announce) relay('draw-plant', place);
    render();
  }

  const posePlant = (id, patch, announce = true) =>
    changePlants(
      (plant) => (plant.id === id && plant.inTank ? { ...plant, pose: normalizeDrawPlantPose({ ...plant.pose, ...patch }, plant.aspect) } : undefined),
      id,
      announce,
    );

  // make(pose) → a patch for the selected piece. Decor goes through the
  // store; `commit` false leaves the flush (or the plant signal) to the
  // slider's change event.
  function changeSelected(make, commit = true) {
    const entry = selected === null ? null : entryOf(selected);
    if (!entry?.pose) return;
    const patch = make(entry.pose);
    if (entry.plant) posePlant(entry.id, patch, commit);
    else {
      store.adjust(entry.id, patch);
      if (commit) store.flush();
    }
  }

  function commitSelected() {
    const entry = selected === null ? null : entryOf(selected);
    if (!entry?.pose) return;
    if (entry.plant) relay('draw-plant', entry.id);
    else store.flush();
  }

  function place(id) {
    const entry = entryOf(id);
    if (!entry || entry.pose) return;
    if (entry.plant) {
      const others = view.placed.map((e) => (e.plant ? e.plant : { id: e.id, kind: e.kind, pose: e.pose }));
      const pose = findDrawPlantSpot(others, entry.plant);
      selected = id;
      changePlants((plant) => (plant.id === id ? { ...plant, inTank: true, pose, updatedAt: now() } : undefined), id);
      return;
    }
    if (!store.place(id)) {
      report(new Error(text('errorSand')));
      return;
    }
    selected = id;
    render();
  }

  function stow(id) {
    const entry = id === null ? null : entryOf(id);
    if (!entry?.pose) return;
    if (entry.plant) changePlants((plant) => (plant.id === id ? { ...plant, inTank: false, updatedAt: now() } : undefined), id);
    else if (store.stow(id)) store.flush();
  }

  function stowAll() {
    const placed = view.placed;
    for (const entry of placed) if (!entry.plant) store.stow(entry.id);
    store.flush();
    if (placed.some((entry) => entry.plant)) {
      const stamp = now();
      changePlants((plant) => (plant.inTank ? { ...plant, inTank: false, updatedAt: stamp } : undefined), null);
    }
  }

  function arrangeAll() {
    const placed = [...view.placed.filter((e) => !e.plant), ...view.placed.filter((e) => e.plant)];
    const positions = arrangedPositions(placed.map((entry) => edgeOf(entry, entry.pose.scale)));
    const plantPositions = new Map();
    placed.forEach((entry, k) => {
      if (entry.plant) plantPositions.set(entry.id, positions[k]);
      else store.adjust(entry.id, positions[k]);
    });
    store.flush();
    if (plantPositions.size > 0) {
      changePlants((plant) => {
        const at = plantPositions.get(plant.id);
        return at && plant.inTank ? { ...plant, pose: normalizeDrawPlantPose({ ...plant.pose, ...at }, plant.aspect) } : undefined;
      }, null);
    }
  }

  // ---- dragging a pin ----
  function pinDown(id, pin, event) {
    if (event.button !== undefined && event.button !== 0) return;
    selected = id;
    render();
    const entry = entryOf(id);
    if (!entry?.pose) return;
    const box = stage.getBoundingClientRect?.() ?? { width: 0, height: 0 };
    drag = { id, pin, entry, pointerId: event.pointerId, x0: event.clientX, y0: event.clientY, width: box.width, height: box.height, position: null };
    try {
      pin.setPointerCapture?.(event.pointerId);
    } catch {
      // Moves outside the pin are then lost; the drag still works inside.
    }
  }

  function pinMove(event) {
    if (!drag || event.pointerId !== drag.pointerId) return;
    const dx = event.clientX - drag.x0;
    const dy = event.clientY - drag.y0;
    if (!drag.position && !movedEnough(dx, dy)) return;
    const { entry } = drag;
    const moved = { ...entry.pose, ...draggedPosition(entry.pose, dx, dy, drag.width, drag.height) };
    const pose = entry.plant ? normalizeDrawPlantPose(moved, entry.plant.aspect) : normalizePlacement(entry.kind, moved);
    drag.position = { x: pose.x, z: pose.z };
    placePin(drag.pin, pose);
    preview.move(entry.id, drag.position);
  }

  function pinEnd(event, released) {
    if (!drag || event.pointerId !== drag.pointerId) return;
    const { entry, position } = drag;
    drag = null;
    if (released && position && (position.x !== entry.pose.x || position.z !== entry.pose.z)) {
      if (entry.plant) posePlant(entry.id, position);
      else {
        store.adjust(entry.id, position);
        store.flush();
      }
    }
    preview.end();
    if (dirty || !released) render();
  }

  // ---- drawing ----
  const pins = new Map();
  const pinKey = (entry) => `${entry.plant ? 'p' : 'd'}:${entry.id}`;

  function placePin(pin, pose) {
    const { left, top } = pinPlace(pose);
    pin.style.left = `${left}%`;
    pin.style.top = `${top}%`;
    pin.style.setProperty('--pin-size', String(pinSize(pose.scale)));
  }

  function makePin(entry) {
    const id = entry.id;
    const pin = button(doc, 'decor-pin', () => {
      if (!drag && selected !== id) {
        selected = id;
        render();
      }
    });
    pin.addEventListener('pointerdown', (event) => pinDown(id, pin, event));
    pin.addEventListener('pointermove', (event) => pinMove(event));
    pin.addEventListener('pointerup', (event) => pinEnd(event, true));
    pin.addEventListener('pointercancel', (event) => pinEnd(event, false));
    return pin;
  }

  function renderPins() {
    const wanted = new Set();
    for (const entry of view.placed) {
      const key = pinKey(entry);
      wanted.add(key);
      let pin = pins.get(key);
      if (!pin) {
        pin = makePin(entry);
        pins.set(key, pin);
        stage.append(pin);
      }
      pin.textContent = entry.plant ? PLANT_MARK : DECOR[entry.kind].mark;
      pin.setAttribute('aria-label', `${nameOf(entry)}, ${text('xPosition')} ${fixed2(entry.pose.x)}, ${text('zDepth')} ${fixed2(entry.pose.z)}`);
      pin.setAttribute('aria-pressed', String(entry.id === selected));
      pin.className = `decor-pin${entry.plant ? ' decor-pin-plant' : ''}${entry.id === selected ? ' decor-pin-selected' : ''}`;
      pin.dataset.decorId = String(entry.id);
      placePin(pin, entry.pose);
    }
    for (const [key, pin] of pins) {
      if (wanted.has(key)) continue;
      pin.remove();
      pins.delete(key);
    }
    empty.hidden = view.placed.length > 0;
  }

  function renderInspector() {
    const entry = selected === null ? null : entryOf(selected);
    const active = Boolean(entry?.pose);
    selectedLine.hidden = !active;
    hint.hidden = active;
    quick.hidden = !active;
    fine.hidden = !active;
    hint.textContent = text('dragHint');
    quick.setAttribute('aria-label', text('quickAdjust'));
    for (const [key, node] of quickButtons) node.textContent = text(key);
    fineTitle.textContent = text('fineTune');
    if (!active) return;
    selectedLine.textContent = text('selectedNow').replace('{name}', nameOf(entry));
    const edge = edgeOf(entry, entry.pose.scale);
    const ranges = { x: [-edge, edge], z: [-edge, edge], yaw: [-180, 180], scale: [SCALE_MIN, SCALE_MAX] };
    for (const slider of sliders) {
      const value = slider.read(entry.pose);
      slider.caption.textContent = text(slider.labelKey);
      slider.input.min = String(ranges[slider.name][0]);
      slider.input.max = String(ranges[slider.name][1]);
      slider.input.value = String(value);
      slider.output.textContent = slider.show(value);
    }
  }

  function listRow(entry) {
    const row = element(doc, 'li', 'decor-row');
    const icon = element(doc, 'img', 'decor-row-icon');
    icon.alt = '';
    icon.src = entry.plant?.png || decorIconUrl(entry.kind);
    const name = element(doc, 'span', 'decor-row-name', nameOf(entry));
    const notes = entry.plant ? [text('drawnPlant'), ...(Object.keys(entry.plant.fx).length > 0 ? [text('glowFx')] : [])] : [text(DECOR[entry.kind].rarity)];
    notes.push(text(entry.pose ? 'inTank' : 'inStorage'));
    const meta = element(doc, 'span', 'decor-row-meta', notes.join(' · '));
    const act = button(doc, 'decor-row-action', () => {
      if (entry.pose) {
        selected = entry.id;
        render();
      } else place(entry.id);
    });
    act.textContent = text(entry.pose ? 'selectDecor' : 'placeTank');
    row.append(icon, name, meta, act);
    return row;
  }

  function render() {
    if (drag) {
      dirty = true;
      return;
    }
    dirty = false;
    view = readView(store, storage);
    if (selected !== null && !entryOf(selected)?.pose) selected = null;
    kicker.textContent = `02 / ${text('decorPanel')} FIELD NOTES`;
    title.textContent = text('decorTitle');
    if (close) close.textContent = text('closeDecor');
    backGlass.textContent = text('backGlass');
    frontGlass.textContent = text('frontGlass');
    stage.setAttribute('aria-label', text('decorStage'));
    empty.textContent = text('emptyDecor');
    arrange.textContent = text('arrangeDecor');
    stowEvery.textContent = text('stowAll');
    arrange.disabled = view.placed.length === 0;
    stowEvery.disabled = view.placed.length === 0;
    renderPins();
    renderInspector();
    list.replaceChildren(...[...view.plants, ...view.decor].map(listRow));
  }

  function closePanel() {
    root.hidden = true;
    const pending = view?.scape.pending;
    if (pending && pending.shown >= pending.ids.length) store.finish();
  }

  store.subscribe((event) => {
    if (event === 'coins') return;
    if (event && typeof event === 'object' && event.remote === true && !event.topicChanged) return;
    render();
  });
  win?.addEventListener?.('storage', (event) => {
    if (event.key === STORAGE_KEYS.drawPlant || event.key === null) render();
  });
  win?.addEventListener?.(DRAW_PLANT_EVENT, () => render());

  render();

  return Object.freeze({
    open() {
      root.hidden = false;
      render();
    },
    select(id) {
      const known = (typeof id === 'number' && Number.isInteger(id)) || (typeof id === 'string' && id !== '');
      if (!known) return;
      view = readView(store, storage);
      if (!entryOf(id)?.pose) return;
      selected = id;
      root.hidden = false;
      render();
    },
    relocalize: render,
    setTheme(light) {
      root.dataset.light = typeof light === 'string' ? light : '';
    },
  });
}
