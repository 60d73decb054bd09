// The gallery's stage: the 3D cabinet with its picker, or the grid of 2D
// bottles. It owns the view mode: 'idle' until the gallery is first shown,
// then 'loading' while the 3D module is asked for, and '3d' or, when there
// is no 3D (no module, a throw, a cabinet that cannot mount, a lost
// context), '2d' from then on.
import { element } from '../../../lib/element.js';
import { createBottleGrid } from './bottle-grid.js';
import { createBottlePicker } from './bottle-picker.js';
import { createViews3D } from './views-3d.js';

// root: the gallery's section, marked with the mode; state: the shelf
// state; language() the page language; onSelect(id, from) for a bottle
// chosen in the picker or grid (from 'list') or in the cabinet ('shelf');
// changed(mode) when the mode became '3d' or '2d'.
export function createGalleryStage({ doc, root, text, inkName, tierName, state, language, loadBottle3D, onSelect, changed }) {
  let mode = 'idle';

  const stage = element(doc, 'div', 'gallery-stage');
  const cabinet = element(doc, 'div', 'gallery-cabinet', 'gallery-cabinet');
  const picker = createBottlePicker({ doc, text, inkName, onSelect: (id) => onSelect(id, 'list') });
  const grid = createBottleGrid({ doc, text, inkName, tierName, onSelect: (id) => onSelect(id, 'list') });
  stage.append(cabinet, picker.element, grid.element);

  const views = createViews3D({
    doc,
    cabinet,
    onSelect: (id) => onSelect(id, 'shelf'),
    onLost: () => use2D(),
  });

  const viewOptions = () => state.viewOptions(language());

  function use2D() {
    mode = '2d';
    changed(mode);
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
    if (!bottles || typeof bottles.mountBottleShelf3D !== 'function' || !views.attach(bottles, state.rows, viewOptions())) return use2D();
    mode = '3d';
    changed(mode);
  }

  function render() {
    root.dataset.galleryView = mode;
    cabinet.setAttribute('aria-label', text('galleryCanvas'));
    const flat = mode === '2d';
    cabinet.hidden = flat;
    picker.element.hidden = flat;
    grid.element.hidden = !flat;
    if (flat) grid.render(state.onFloor(), state.floor, state.selectedId);
    else picker.render(state.onFloor(), state.selectedId);
  }

  return Object.freeze({
    element: stage,
    cabinet,
    render,
    // The first showing asks for the 3D module; later ones bring the views
    // up to date.
    enter() {
      if (mode === 'idle') start3D();
      else views.update(state.rows, viewOptions());
    },
    update: () => views.update(state.rows, viewOptions()),
    resize: () => views.resize(),
    // Marks the selected bottle; the cabinet is told only of a choice it
    // did not make itself.
    markSelected(id, from) {
      picker.markSelected(id);
      grid.markSelected(id);
      if (from !== 'shelf') views.select(id);
    },
    // Puts the row's 3D spotlight into box; false in 2D or when it cannot.
    spotlight: (box, row) => mode === '3d' && views.spotlight(box, row),
  });
}
