// The picker beside the 3D cabinet: one small button per bottle of the
// floor, in the cabinet's order, for choosing a bottle without aiming at
// it (and for reading which are still silhouettes).
import { INK_BY_ID } from '../../../fish-lab/ink-catalog.js';
import { bottleVisual } from '../../../fish-lab/draw-board.js';

export function createBottlePicker({ doc, text, inkName, onSelect }) {
  const picker = doc.createElement('div');
  picker.className = 'gallery-picker';
  picker.id = 'gallery-picker';
  picker.setAttribute('role', 'group');
  const buttons = new Map();

  picker.addEventListener('click', (event) => {
    const id = event.target?.closest?.('[data-ink]')?.dataset.ink;
    if (id && Object.hasOwn(INK_BY_ID, id)) onSelect(id);
  });

  function render(rows, selectedId) {
    picker.setAttribute('aria-label', text('galleryBrowse'));
    buttons.clear();
    const nodes = rows.map((row) => {
      const ink = INK_BY_ID[row.inkId];
      const visual = bottleVisual(row);
      const button = doc.createElement('button');
      button.type = 'button';
      button.className = 'gallery-pick';
      button.dataset.ink = ink.id;
      button.style.setProperty('--ink', ink.base);
      const dot = doc.createElement('span');
      dot.className = 'gallery-pick-dot';
      const name = doc.createElement('span');
      name.className = 'gallery-pick-name';
      name.textContent = `T${ink.tier} ${inkName(ink.id)}`;
      button.append(dot, name);
      button.classList.toggle('is-locked', visual.locked);
      button.classList.toggle('is-keepsake', visual.emptyKeepsake);
      buttons.set(ink.id, button);
      return button;
    });
    picker.replaceChildren(...nodes);
    markSelected(selectedId);
  }

  function markSelected(id) {
    for (const [inkId, button] of buttons) {
      button.classList.toggle('is-selected', inkId === id);
      button.setAttribute('aria-pressed', String(inkId === id));
    }
  }

  return Object.freeze({ element: picker, render, markSelected });
}
