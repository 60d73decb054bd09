// The ink gallery tab: two floors of bottles (tiers 1-4 and 5-7), the
// counters, the 3D cabinet with its picker (or, without 3D, a grid of 2D
// bottles), the detail of the selected bottle, the board's pack bar and
// the shared-wallet bar. The 3D module is asked for only when the gallery
// is first shown. The parts live in gallery/, each owning its state: the
// shelf state (rows, floor, selection), the head, the stage (view mode and
// 3D views), the detail, the pack mirror and the wallet bar; this module
// builds them and answers the tab's calls.
import { element } from '../../lib/element.js';
import { localizedId } from '../../locale.js';
import { createDetail } from './gallery/detail.js';
import { createGalleryHead } from './gallery/head.js';
import { createPackMirror } from './gallery/pack-mirror.js';
import { createShelfState } from './gallery/shelf-state.js';
import { createGalleryStage } from './gallery/stage.js';
import { createWalletBar } from './gallery/wallet-bar.js';

// Below this width the detail stands under the cabinet, so a selection
// scrolls it into view.
export const NARROW_PX = 880;

export function mountGallery({ doc, root, board, host, text, lang, openDraw, fail, loadBottle3D }) {
  const win = doc.defaultView ?? globalThis;
  const inkName = (id) => localizedId('ink', id, lang());
  const tierName = (tier) => text(`tier_${tier}`);
  let shown = false;

  const state = createShelfState({ entries: () => board.galleryEntries?.() });
  const head = createGalleryHead({ doc, text, onFloor: (name) => setFloor(name) });
  const mirror = createPackMirror(doc);
  const wallet = createWalletBar({
    doc,
    host,
    board,
    fail,
    lang,
    visible: () => doc.visibilityState !== 'hidden',
    drawn: () => refresh(),
  });
  const stage = createGalleryStage({
    doc,
    root,
    text,
    inkName,
    tierName,
    state,
    language: lang,
    loadBottle3D,
    onSelect: (id, from) => select(id, from),
    changed(mode) {
      if (mode === '3d') {
        render();
        stage.resize();
      } else if (shown) render();
    },
  });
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
  const body = element(doc, 'div', 'gallery-body');
  body.append(stage.element, detail.element);
  root.replaceChildren(head.element, mirror.element, wallet.element, body);

  function renderDetail() {
    const row = state.selectedRow();
    detail.show(row);
    if (!row) return;
    if (stage.spotlight(detail.bottleBox, row)) detail.forgetPicture();
    else detail.show2D();
  }

  function render() {
    head.render(state.rows, state.floor);
    stage.render();
    renderDetail();
  }

  function scrollToDetail() {
    if (!(win.innerWidth < NARROW_PX)) return;
    const still = win.matchMedia?.('(prefers-reduced-motion: reduce)').matches === true;
    detail.element.scrollIntoView?.({ block: 'start', behavior: still ? 'auto' : 'smooth' });
  }

  // from: 'list' (picker or grid) or 'shelf' (the cabinet told us).
  function select(id, from) {
    if (!state.select(id)) return;
    stage.markSelected(id, from);
    renderDetail();
    scrollToDetail();
  }

  function setFloor(name) {
    if (!state.setFloor(name)) return;
    stage.update();
    render();
  }

  // The vault changes often (typing credits); the cabinet is rebuilt only
  // when a row did.
  function refresh() {
    const changed = state.read();
    if (!shown) return;
    mirror.sync();
    if (!changed) return;
    stage.update();
    render();
  }

  // The cabinet follows its box (the window, or the layout below 880 px).
  const onResize = () => {
    if (shown) stage.resize();
  };
  const Resize = win.ResizeObserver;
  if (typeof Resize === 'function') new Resize(onResize).observe(stage.cabinet);
  else win.addEventListener?.('resize', onResize);
  doc.addEventListener?.('visibilitychange', () => {
    if (doc.visibilityState !== 'hidden') wallet.wake();
  });

  return Object.freeze({
    enter() {
      shown = true;
      state.read();
      stage.enter();
      render();
      stage.resize();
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
      wallet.relocalize();
      if (!shown) return;
      stage.update();
      render();
    },
  });
}
