// The studio's own title bar: the window has no system frame, so the page
// minimises, maximises, hides and drags it through the host.
import { markHover } from './hover-marks.js';
import { createMaximizeControl } from './maximize.js';

export const DRAG_START_PX = 4;
const CONTROLS = 'button, input, select, textarea, a, label, [role="button"]';

const onControl = (target) => Boolean(target && typeof target.closest === 'function' && target.closest(CONTROLS));

// A press on the bar outside its controls that travels DRAG_START_PX
// starts one native drag; a shorter press is left to clicks.
export function dragTracker(startDragging) {
  let origin = null;
  return Object.freeze({
    down(event) {
      origin = event.button === 0 && !onControl(event.target) ? { x: event.clientX, y: event.clientY } : null;
    },
    move(event) {
      if (!origin || (event.buttons & 1) === 0) {
        origin = null;
        return false;
      }
      if (Math.hypot(event.clientX - origin.x, event.clientY - origin.y) < DRAG_START_PX) return false;
      origin = null;
      startDragging();
      return true;
    },
    up() {
      origin = null;
    },
  });
}

// `host` is the page's host handle, or null in a plain browser; `views`
// pauses the board's bottle views while the window goes away; `note`
// shows a status text; `text(key)` localises.
export function wireTitleBar({ doc, host, fail, views, note, text }) {
  const bar = doc.getElementById('studio-titlebar');
  const minimize = doc.getElementById('studio-minimize');
  const maximize = doc.getElementById('studio-maximize');
  const close = doc.getElementById('studio-close');
  let maximized = false;

  function render() {
    if (!maximize) return;
    maximize.textContent = maximized ? '❐' : '□';
    const label = text(maximized ? 'restore' : 'maximize');
    maximize.title = label;
    maximize.setAttribute('aria-label', label);
    maximize.setAttribute('aria-pressed', String(maximized));
  }

  const control =
    host !== null
      ? createMaximizeControl({
          ask: (name) => host.invoke(name, {}),
          show(state) {
            maximized = state;
            render();
          },
          fail,
        })
      : null;

  // Minimise and hide pause the views first; a refusal brings them back.
  function leave(command, previewKey) {
    if (host === null) {
      note(text(previewKey));
      return Promise.resolve();
    }
    views.pause();
    return Promise.resolve()
      .then(() => host.invoke(command, {}))
      .then(undefined, (error) => {
        views.resume();
        fail(error);
      });
  }

  markHover(doc, [...(bar?.querySelectorAll('.studio-window-buttons button') ?? [])]);
  minimize?.addEventListener('click', () => leave('minimize_studio', 'browserMinimize'));
  close?.addEventListener('click', () => leave('hide_studio', 'browserClose'));
  maximize?.addEventListener('click', () => control?.toggle());

  if (bar && host !== null) {
    const drag = dragTracker(() =>
      Promise.resolve()
        .then(() => host.startDragging())
        .then(undefined, fail),
    );
    bar.addEventListener('pointerdown', (event) => drag.down(event));
    bar.addEventListener('pointermove', (event) => drag.move(event));
    bar.addEventListener('pointerup', () => drag.up());
    bar.addEventListener('pointercancel', () => drag.up());
    bar.addEventListener('dblclick', (event) => {
      if (!onControl(event.target)) control.toggle();
    });
    doc.defaultView?.addEventListener('resize', () => control.windowResized());
  }

  render();
  return Object.freeze({
    relocalize: render,
    refresh: () => control?.query() ?? Promise.resolve(),
    get maximized() {
      return maximized;
    },
  });
}
