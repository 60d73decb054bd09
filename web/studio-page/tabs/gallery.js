// The ink gallery tab: two floors of bottles (tiers 1-4 and 5-7), the
// counters, the 3D cabinet with its picker (or, without 3D, a grid of 2D
// bottles), the detail of the selected bottle, the board's pack bar and
// the shared-wallet bar. The 3D module is asked for only when the gallery
// is first shown. The parts live in gallery/.
import { element } from '../../lib/element.js';
import { localizedId } from '../../locale.js';
import { createBottleGrid } from './gallery/bottle-grid.js';
import { createBottlePicker } from './gallery/bottle-picker.js';
import { createDetail } from './gallery/detail.js';
import { FLOOR_LABELS, FLOOR_NAMES, counters, floorOf, floorRows, readRows } from './gallery/floors.js';
import { createPackMirror } from './gallery/pack-mirror.js';
import { createViews3D } from './gallery/views-3d.js';
import { createWalletBar } from './gallery/wallet-bar.js';

// Below this width the detail stands under the cabinet, so a selection
// scrolls it into view.
export const NARROW_PX = 880;

export function mountGallery({ doc, root, board, host, text, lang, openDraw, fail, loadBottle3D }) {
  const win = doc.defaultView ?? globalThis;
  const inkName = (id) => localizedId('ink', id, lang());
  const tierName = (tier) => text(`tier_${tier}`);

  let floor = 'low';
  let rows = readRows([]);
  let selectedId = null;
  let mode = 'idle'; // 'idle' until first shown, then 'loading', '3d' or '2d'
  let shown = false;

  const head = element(doc, 'div', 'gallery-head');
  const floors = element(doc, 'div', 'gallery-floors', 'gallery-floors');
  floors.setAttribute('role', 'group');
  const floorButtons = FLOOR_NAMES.map((name) => {
    const button = element(doc, 'button', 'gallery-floor');
    button.type = 'button';
    button.dataset.floor = name;
    button.addEventListener('click', () => setFloor(name));
    floors.append(button);
    return button;
  });
  const collected = element(doc, 'span', 'gallery-counter', 'gallery-collected');
  const emptied = element(doc, 'span', 'gallery-counter', 'gallery-emptied');
  head.append(floors, collected, emptied);

  const mirror = createPackMirror(doc);
  const wallet = createWalletBar({
    doc,
    host,
    board,
    fail,
    visible: () => doc.visibilityState !== 'hidden',
    drawn: () => refresh(),
  });

  const body = element(doc, 'div', 'gallery-body');
  const stage = element(doc, 'div', 'gallery-stage');
  const cabinet = element(doc, 'div', 'gallery-cabinet', 'gallery-cabinet');
  const picker = createBottlePicker({ doc, text, inkName, onSelect: (id) => select(id, 'list') });
  const grid = createBottleGrid({ doc, text, inkName, tierName, onSelect: (id) => select(id, 'list') });
  const detail = createDetail({
    doc,
    text,
    inkName,
    tierName,
    onUse(inkId) {
      openDraw();
      board.useInk(inkId);
    },
  });
  stage.append(cabinet, picker.element, grid.element);
  body.append(stage, detail.element);
  root.replaceChildren(head, mirror.element, wallet.element, body);

  const views = createViews3D({
    doc,
    cabinet,
    onSelect: (id) => select(id, 'shelf'),
    onLost: () => use2D(),
  });

  const viewOptions = () => ({ floor, selectedId, language: lang() });
  const rowOf = (id) => rows.find((row) => row.inkId === id) ?? null;
  const onFloor = () => floorRows(rows, floor);

  function renderHead() {
    for (const button of floorButtons) {
      const name = button.dataset.floor;
      button.textContent = text(FLOOR_LABELS[name]);
      button.setAttribute('aria-pressed', String(name === floor));
      button.classList.toggle('is-active', name === floor);
    }
    const count = counters(rows);
    collected.textContent = text('galleryCollected', { n: count.collected, total: count.total });
    emptied.textContent = text('galleryEmptied', { total: count.emptied });
    cabinet.setAttribute('aria-label', text('galleryCanvas'));
  }

  function renderStage() {
    root.dataset.galleryView = mode;
    const flat = mode === '2d';
    cabinet.hidden = flat;
    picker.element.hidden = flat;
    grid.element.hidden = !flat;
    if (flat) grid.render(onFloor(), floor, selectedId);
    else picker.render(onFloor(), selectedId);
  }

  function renderDetail() {
    const row = selectedId ? rowOf(selectedId) : null;
    detail.show(row);
    if (!row) return;
    if (mode === '3d' && views.spotlight(detail.bottleBox, row)) detail.forgetPicture();
    else detail.show2D();
  }

  function render() {
    renderHead();
    renderStage();
    renderDetail();
  }

  function use2D() {
    mode = '2d';
    if (shown) render();
  }

  async function start3D() {
    mode = 'loading';
    let bottles = null;
    try {
      bottles = await loadBottle3D();
    } catch {
      bottles = null;
    }
    if (mode !== 'loading') return;
    if (!bottles || typeof bottles.mountBottleShelf3D !== 'function' || !views.attach(bottles, rows, viewOptions())) return use2D();
    mode = '3d';
    render();
    views.resize();
  }

  function scrollToDetail() {
    if (!(win.innerWidth < NARROW_PX)) return;
    const still = win.matchMedia?.('(prefers-reduced-motion: reduce)').matches === true;
    detail.element.scrollIntoView?.({ block: 'start', behavior: still ? 'auto' : 'smooth' });
  }

  // from: 'list' (picker or grid) or 'shelf' (the cabinet told us).
  function select(id, from) {
    if (!rowOf(id)) return;
    selectedId = id;
    picker.markSelected(id);
    grid.markSelected(id);
    if (from !== 'shelf') views.select(id);
    renderDetail();
    scrollToDetail();
  }

  function setFloor(name) {
    const next = floorOf(name);
    if (next === floor) return;
    floor = next;
    selectedId = null;
    views.update(rows, viewOptions());
    render();
  }

  // The vault changes often (typing credits); the cabinet is rebuilt only
  // when a row did.
  function refresh() {
    const next = readRows(board.galleryEntries?.());
    const same = JSON.stringify(next) === JSON.stringify(rows);
    rows = next;
    if (!shown) return;
    mirror.sync();
    if (same) return;
    views.update(rows, viewOptions());
    render();
  }

  // The cabinet follows its box (the window, or the layout below 880 px).
  const onResize = () => {
    if (shown) views.resize();
  };
  const Resize = win.ResizeObserver;
  if (typeof Resize === 'function') new Resize(onResize).observe(cabinet);
  else win.addEventListener?.('resize', onResize);
  doc.addEventListener?.('visibilitychange', () => {
    if (doc.visibilityState !== 'hidden') wallet.wake();
  });

  return Object.freeze({
    enter() {
      shown = true;
      rows = readRows(board.galleryEntries?.());
      if (mode === 'idle') start3D();
      else views.update(rows, viewOptions());
      render();
      views.resize();
      mirror.follow();
      wallet.start();
    },
    leave() {
      shown = false;
      mirror.unfollow();
      wallet.stop();
    },
    // The 3D views draw nothing while the gallery is marked paused.
    setPaused(paused) {
      if (paused) root.setAttribute('data-paused', '');
      else root.removeAttribute('data-paused');
    },
    refresh,
    relocalize() {
      if (!shown) return;
      views.update(rows, viewOptions());
      render();
    },
  });
}
