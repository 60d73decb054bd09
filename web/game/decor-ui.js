// The studio's decor panel: a top-down map of the tank floor with one pin
// per placed piece, the selected piece's quick and fine adjustments, and
// the list of decor and drawn plants to place or put away. Decor changes go
// through the decor store (the session relays its events); drawn-plant
// changes are written to the plant record and announced as "draw-plant".
// While a pin is dragged the tank previews the piece through
// "decor-preview"; the record changes only on release.
//
// Everything shown from a record (plant names above all) is set as text.
// The parts live in decor-ui/: the frame, the map's pins and drag, the
// list and the actions.
import { text as pageText } from '../locale.js';
import { STORAGE_KEYS } from '../lib/storage-keys.js';
import { guarded } from '../lib/host.js';
import { DRAW_PLANT_EVENT } from './drawn-plants.js';
import { createDecorActions } from './decor-ui/actions.js';
import { buildFrame } from './decor-ui/frame.js';
import { renderList } from './decor-ui/list.js';
import { createMapDrag } from './decor-ui/map-drag.js';
import { turned, resized } from './decor-ui/map-geometry.js';
import { createPreviewRelay } from './decor-ui/preview-relay.js';
import { createPanelView } from './decor-ui/view.js';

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
  const nameOf = (entry) => (entry.plant ? entry.plant.name || text('drawnPlant') : text(`decor_${entry.kind}`));
  const names = { text, nameOf };
  const panel = createPanelView(store, storage);

  function report(error) {
    try {
      onError(error);
    } catch {
      // An error line that fails has nowhere further to go.
    }
  }

  const relay = (topic, place = null, preview = null) => guarded(report, () => signal?.(topic, place, preview));
  const preview = createPreviewRelay((id, position) => relay('decor-preview', id, position), { now, ...timers });
  const actions = createDecorActions({ store, storage, panel, relay, report, render: () => render(), text, now });
  const change = (make) => () => actions.changeSelected(make);
  const frame = buildFrame(doc, hud, inline, {
    close: () => closePanel(),
    arrange: actions.arrangeAll,
    stowAll: actions.stowAll,
    quick: [
      ['rotateLeft', change((pose) => ({ yaw: turned(pose.yaw, 1) }))],
      ['rotateRight', change((pose) => ({ yaw: turned(pose.yaw, -1) }))],
      ['shrink', change((pose) => ({ scale: resized(pose.scale, -1) }))],
      ['enlarge', change((pose) => ({ scale: resized(pose.scale, 1) }))],
      ['center', change(() => ({ x: 0, z: 0 }))],
      ['stowDecor', () => actions.stow(panel.selected)],
    ],
    slide: (make) => actions.changeSelected(make, false),
    commit: actions.commitSelected,
  });
  const choose = (id) => {
    panel.select(id);
    render();
  };
  const pins = createMapDrag(doc, { stage: frame.stage, empty: frame.empty, panel, preview, choose, moved: actions.move, render: () => render() });

  function render() {
    if (pins.holds()) return;
    const view = panel.read();
    frame.relabel(text, view.placed.length);
    pins.renderPins(names);
    const entry = panel.selectedEntry();
    frame.inspect(text, entry, entry ? nameOf(entry) : '');
    renderList(doc, frame.list, view, names, (row) => (row.pose ? choose(row.id) : actions.place(row.id)));
  }

  function closePanel() {
    frame.root.hidden = true;
    const pending = panel.view?.scape.pending;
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
      frame.root.hidden = false;
      render();
    },
    select(id) {
      const known = (typeof id === 'number' && Number.isInteger(id)) || (typeof id === 'string' && id !== '');
      if (!known) return;
      panel.peek();
      if (!panel.entryOf(id)?.pose) return;
      panel.select(id);
      frame.root.hidden = false;
      render();
    },
    relocalize: render,
    setTheme(light) {
      frame.root.dataset.light = typeof light === 'string' ? light : '';
    },
  });
}
