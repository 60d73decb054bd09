// The map's pins, one per placed piece, and dragging them: a press selects
// the piece, a move past the threshold drags it with the tank previewing
// it, and only the release writes where it went. While a drag runs the
// panel does not redraw; a redraw asked for meanwhile comes at its end.
import { DECOR, normalizeDrawPlantPose, normalizePlacement } from '../decor.js';
import { button, fixed2 } from './dom.js';
import { draggedPosition, movedEnough, pinPlace, pinSize } from './map-geometry.js';

const PLANT_MARK = '✿';

function placePin(pin, pose) {
  const { left, top } = pinPlace(pose);
  pin.style.left = `${left}%`;
  pin.style.top = `${top}%`;
  pin.style.setProperty('--pin-size', String(pinSize(pose.scale)));
}

const pinKey = (entry) => `${entry.plant ? 'p' : 'd'}:${entry.id}`;

// stage and empty: the frame's map and its empty note; panel: the panel's
// view; preview: the relay to the tank; choose(id): select and redraw;
// moved(entry, position): write a released move; render(): redraw.
export function createMapDrag(doc, { stage, empty, panel, preview, choose, moved, render }) {
  const pins = new Map();
  let drag = null;
  let dirty = false;

  function pinDown(id, pin, event) {
    if (event.button !== undefined && event.button !== 0) return;
    choose(id);
    const entry = panel.entryOf(id);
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
    const shifted = { ...entry.pose, ...draggedPosition(entry.pose, dx, dy, drag.width, drag.height) };
    const pose = entry.plant ? normalizeDrawPlantPose(shifted, entry.plant.aspect) : normalizePlacement(entry.kind, shifted);
    drag.position = { x: pose.x, z: pose.z };
    placePin(drag.pin, pose);
    preview.move(entry.id, drag.position);
  }

  function pinEnd(event, released) {
    if (!drag || event.pointerId !== drag.pointerId) return;
    const { entry, position } = drag;
    drag = null;
    if (released && position && (position.x !== entry.pose.x || position.z !== entry.pose.z)) moved(entry, position);
    preview.end();
    if (dirty || !released) render();
  }

  function makePin(entry) {
    const id = entry.id;
    const pin = button(doc, 'decor-pin', () => {
      if (!drag && panel.selected !== id) choose(id);
    });
    pin.addEventListener('pointerdown', (event) => pinDown(id, pin, event));
    pin.addEventListener('pointermove', (event) => pinMove(event));
    pin.addEventListener('pointerup', (event) => pinEnd(event, true));
    pin.addEventListener('pointercancel', (event) => pinEnd(event, false));
    return pin;
  }

  // names: { text(key), nameOf(entry) }.
  function renderPins({ text, nameOf }) {
    const { view, selected } = panel;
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

  return {
    renderPins,
    // True while a drag runs: the redraw is then held for its end.
    holds() {
      if (drag) {
        dirty = true;
        return true;
      }
      dirty = false;
      return false;
    },
  };
}
