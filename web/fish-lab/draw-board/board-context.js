// The state every part of the drawing board shares: the two layers with
// their ink grids, the tool settings, the ink the user holds, the undo
// history and the few calls that keep them consistent. One record a board;
// each part of the board receives it, reads it and changes it through the
// calls below. The parts themselves sit in the record's part slots, filled
// by the assembly (draw-board.js) in the order they are built.
//
// Fields and calls:
//   W, H                 board size in pixels (960 x 640; one ink cell is 2 x 2)
//   el(name)             the page element "draw-" + name, or null
//   t(key, params)       localized text, "{name}" placeholders filled from params
//   language()           the page language
//   notice(key, params)  shows a localized text in the notice line "draw-info"
//   noticeText(text)     shows a text as it is
//   options              the mount options (signal, invoke, cloudRequest,
//                        language, onFishSaved, onStarterOpened, onInkChange)
//   layers               {color, line}: {name, canvas, g, grid, visible}
//   active, setActive(name)   "line" | "color", the layer being painted
//   mode, setMode(mode)  "fish" | "plant"
//   settings             {tool, texture, stabilizer, size, opacity, solid,
//                        template, body, head, sway, name, pigment, selectedInk}
//   eyes, setEyes(list)  eye ellipses {x, y, rx, ry} in board pixels (newest 32)
//   editing, baseline    id of the work being edited and its combined grid as
//                        loaded, or null; beginEditing(id) takes the baseline
//                        from the layers, reset() drops both
//   measurement          {reserved, exported}: measureInkGrid of all layers and
//                        of the visible layers against the baseline
//   inkView              {bag, unlocked, wallet, view}; setInkView(raw) fills it
//                        from a vault view (snake_case or camelCase)
//   isTrialInk(id)       the ink is not unlocked: paintable, never saveable
//   combinedGrid(visibleOnly)  line over colour, as one new grid
//   remeasure()          recomputes measurement
//   allows(change)       the budget rule; see below
//   remember()           pushes an undo snapshot; call before committing a change
//   changed()            after any layer change: re-measure, redraw, refresh
//   refresh()            runs every control refresher (onRefresh)
//   reset()              a new drawing: empty layers, no baseline or editing id,
//                        empty history, default options, brush, line layer
//   busy, setBusy(bool)  a long step runs (import, save, vault); controls off.
//                        setBusy is the only way busy changes.
//   drawing, setDrawing(bool)  a stroke or shape is in progress
//   hasContent()         anything to lose (paint, eyes, a pending import)
//   confirm(key)         asks with a localized text (tests may replace it)
//   composite, actions, inkBar, controls, input, preview, importer, works
//                        the parts, each the object its module returns
//
// allows(change): `change(grids)` receives copies {color, line} of the two
// layers' grids and edits them as the candidate would. The answer is those
// edited copies when the change may be committed, or null when it would
// take more of an owned ink than the user holds (the notice `brushShort` is
// shown unless allows(change, {quiet: true})). Committing is then
// `ctx.commitGrids(copies)`, after `ctx.remember()`.
import { INK_CATALOG, INK_BY_INDEX, migrateInkBag, normalizeInkId } from '../ink-catalog.js';
import { inkWallet } from '../../game/fx-brushes.js';
import { text } from '../../locale.js';
import { compositeInkGrid, createDrawHistory, makeInkGrid, measureInkGrid, packInkGrid, unpackInkGrid } from '../draw-model.js';
import { changeAllowed } from './budget.js';
import { createBusy } from './busy.js';

export const BOARD_W = 960;
export const BOARD_H = 640;
export const HISTORY_LIMIT = 32;
export const MAX_EYES = 32;

export const DEFAULT_SETTINGS = Object.freeze({
  tool: 'brush',
  texture: 'round',
  stabilizer: 'soft',
  size: 10,
  opacity: 100,
  solid: false,
  template: '',
  body: 'small',
  head: 'right',
  sway: true,
  name: '',
  pigment: 'free_cyan',
  selectedInk: null,
});

function fillParams(template, params) {
  if (!params) return template;
  return template.replace(/\{(\w+)\}/g, (whole, name) => (Object.hasOwn(params, name) ? String(params[name]) : whole));
}

function makeLayer(doc, name) {
  const canvas = doc.createElement('canvas');
  canvas.width = BOARD_W;
  canvas.height = BOARD_H;
  const g = canvas.getContext('2d', { willReadFrequently: true });
  return { name, canvas, g, grid: makeInkGrid(), visible: true };
}

export function cloneGrid(grid) {
  return {
    width: grid.width,
    height: grid.height,
    inkIdGrid: grid.inkIdGrid.slice(),
    inkAlphaGrid: grid.inkAlphaGrid.slice(),
    coverage: grid.coverage.slice(),
  };
}

function gridHasPaint(grid) {
  return grid.coverage.some((c) => c > 0);
}

export function createBoardContext(root, options = {}) {
  const doc = root?.ownerDocument ?? globalThis.document;
  const el = (name) => doc.getElementById(`draw-${name}`);
  const language = () => (typeof options.language === 'function' ? options.language() : null) || 'en';
  const t = (key, params) => fillParams(text(key, language()), params);

  let active = 'line';
  let mode = 'fish';
  let eyes = [];
  let baseline = null;
  let editing = null;
  let drawing = false;
  const refreshers = [];
  const resetters = [];
  const busy = createBusy(() => ctx.refresh());

  const ctx = {
    W: BOARD_W,
    H: BOARD_H,
    root,
    doc,
    el,
    t,
    language,
    options,
    layers: { color: makeLayer(doc, 'color'), line: makeLayer(doc, 'line') },
    settings: { ...DEFAULT_SETTINGS },
    measurement: { reserved: measureInkGrid(makeInkGrid()), exported: measureInkGrid(makeInkGrid()) },
    inkView: { bag: {}, unlocked: new Set(), wallet: inkWallet({ starter_available: false }), view: null },
    bottleViewsPaused: false,
    composite: null,
    actions: null,
    inkBar: null,
    controls: null,
    input: null,
    preview: null,
    importer: null,
    works: null,
    get active() {
      return active;
    },
    get mode() {
      return mode;
    },
    get eyes() {
      return eyes;
    },
    get baseline() {
      return baseline;
    },
    get editing() {
      return editing;
    },
    get drawing() {
      return drawing;
    },
    get busy() {
      return busy.held;
    },
    setBusy: busy.set,
  };

  ctx.setActive = (name) => {
    if (name === 'line' || name === 'color') active = name;
  };
  ctx.setMode = (next) => {
    if (next === 'fish' || next === 'plant') mode = next;
  };
  ctx.setEyes = (list) => {
    eyes = Array.isArray(list) ? list : [];
  };
  ctx.setDrawing = (on) => {
    drawing = Boolean(on);
  };
  // The work on the board from now on is `id`, measured against the layers
  // as they are.
  ctx.beginEditing = (id) => {
    editing = id;
    baseline = ctx.combinedGrid(false);
  };

  ctx.notice = (key, params) => ctx.noticeText(t(key, params));
  ctx.noticeText = (message) => {
    const line = el('info');
    if (line) line.textContent = String(message ?? '');
  };

  // The ink the user holds, from a vault view; legacy ink names become
  // catalog ids and a residue of at most 1e-9 counts as empty.
  ctx.setInkView = (raw) => {
    const view = raw && typeof raw === 'object' ? raw : null;
    const source = view?.brush_ink ?? view?.brushInk ?? view?.bag ?? {};
    const bag = {};
    for (const [id, px] of Object.entries(migrateInkBag(source))) if (px > 1e-9) bag[id] = px;
    const wallet = inkWallet(view ?? { starter_available: false });
    ctx.inkView = { bag, unlocked: new Set(wallet.unlockedInks), wallet, view };
    ctx.changed();
  };
  ctx.isTrialInk = (id) => {
    const ink = normalizeInkId(id);
    return Boolean(ink) && !ctx.inkView.unlocked.has(ink);
  };

  ctx.combinedGrid = (visibleOnly = false) => {
    const { color, line } = ctx.layers;
    const empty = makeInkGrid();
    return compositeInkGrid(!visibleOnly || color.visible ? color.grid : empty, !visibleOnly || line.visible ? line.grid : empty);
  };
  const measureGrids = (grids, visibleOnly) => {
    const empty = makeInkGrid();
    const pick = (name) => (!visibleOnly || ctx.layers[name].visible ? grids[name] : empty);
    return measureInkGrid(compositeInkGrid(pick('color'), pick('line')), baseline);
  };
  ctx.remeasure = () => {
    const grids = { color: ctx.layers.color.grid, line: ctx.layers.line.grid };
    ctx.measurement = { reserved: measureGrids(grids, false), exported: measureGrids(grids, true) };
    return ctx.measurement;
  };

  ctx.allows = (change, { quiet = false } = {}) => {
    const copies = { color: cloneGrid(ctx.layers.color.grid), line: cloneGrid(ctx.layers.line.grid) };
    change(copies);
    const verdict = changeAllowed(
      {
        beforeAll: ctx.measurement.reserved.spent,
        afterAll: measureGrids(copies, false).spent,
        beforeVisible: ctx.measurement.exported.spent,
        afterVisible: measureGrids(copies, true).spent,
      },
      ctx.inkView.bag,
      ctx.isTrialInk,
    );
    if (verdict) return copies;
    if (!quiet) ctx.notice('brushShort');
    return null;
  };
  ctx.commitGrids = (grids) => {
    ctx.layers.color.grid = grids.color;
    ctx.layers.line.grid = grids.line;
  };

  const capture = () => ({
    color: ctx.layers.color.g.getImageData(0, 0, BOARD_W, BOARD_H),
    line: ctx.layers.line.g.getImageData(0, 0, BOARD_W, BOARD_H),
    eyes: eyes.map((eye) => ({ ...eye })),
    colorGrid: packInkGrid(ctx.layers.color.grid),
    lineGrid: packInkGrid(ctx.layers.line.grid),
  });
  const restore = (snapshot) => {
    ctx.layers.color.g.putImageData(snapshot.color, 0, 0);
    ctx.layers.line.g.putImageData(snapshot.line, 0, 0);
    eyes = snapshot.eyes.map((eye) => ({ ...eye }));
    ctx.layers.color.grid = unpackInkGrid(snapshot.colorGrid) ?? makeInkGrid();
    ctx.layers.line.grid = unpackInkGrid(snapshot.lineGrid) ?? makeInkGrid();
  };
  ctx.history = createDrawHistory(capture, restore, HISTORY_LIMIT);
  ctx.remember = () => ctx.history.remember();
  ctx.canStepHistory = () => !busy.held && !drawing && !ctx.importer.pending();
  ctx.undo = () => {
    if (!ctx.canStepHistory() || !ctx.history.undo()) return false;
    ctx.changed();
    return true;
  };
  ctx.redo = () => {
    if (!ctx.canStepHistory() || !ctx.history.redo()) return false;
    ctx.changed();
    return true;
  };

  ctx.refresh = () => {
    for (const refresher of refreshers) refresher();
  };
  ctx.onRefresh = (refresher) => refreshers.push(refresher);
  ctx.changed = () => {
    ctx.remeasure();
    ctx.composite.request();
    ctx.preview.updateFromGrid(ctx.combinedGrid(true).inkIdGrid, ctx.layers.line.grid.width, ctx.layers.line.grid.height);
    ctx.refresh();
  };

  ctx.clearLayers = () => {
    for (const layer of Object.values(ctx.layers)) {
      layer.g.clearRect(0, 0, BOARD_W, BOARD_H);
      layer.grid = makeInkGrid();
    }
    eyes = [];
  };
  ctx.reset = () => {
    ctx.importer.cancel();
    ctx.clearLayers();
    for (const layer of Object.values(ctx.layers)) layer.visible = true;
    baseline = null;
    editing = null;
    ctx.history.clear();
    const { pigment, selectedInk } = ctx.settings;
    ctx.settings = { ...DEFAULT_SETTINGS, pigment, selectedInk };
    active = 'line';
    for (const resetter of resetters) resetter();
    ctx.changed();
  };
  ctx.onReset = (resetter) => resetters.push(resetter);

  ctx.hasContent = () => gridHasPaint(ctx.layers.color.grid) || gridHasPaint(ctx.layers.line.grid) || eyes.length > 0 || ctx.importer.pending();
  ctx.confirm = (key, params) => (typeof globalThis.confirm === 'function' ? globalThis.confirm(t(key, params)) : true);

  // The ink being painted: its catalog entry, or null for a free colour.
  ctx.currentInk = () => {
    const id = normalizeInkId(ctx.settings.selectedInk);
    return id ? (INK_CATALOG.inks.find((ink) => ink.id === id) ?? null) : null;
  };
  ctx.inkByIndex = (index) => INK_BY_INDEX[index] ?? null;
  return ctx;
}
