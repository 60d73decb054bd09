// The gallery's head: the two floor buttons and the collected and emptied
// counters.
import { element } from '../../../lib/element.js';
import { FLOOR_LABELS, FLOOR_NAMES, counters } from './floors.js';

// onFloor(name) when a floor button is pressed.
export function createGalleryHead({ doc, text, onFloor }) {
  const head = element(doc, 'div', 'gallery-head');
  const floors = element(doc, 'div', 'gallery-floors', 'gallery-floors');
  floors.setAttribute('role', 'group');
  const floorButtons = FLOOR_NAMES.map((name) => {
    const button = element(doc, 'button', 'gallery-floor');
    button.type = 'button';
    button.dataset.floor = name;
    button.addEventListener('click', () => onFloor(name));
    floors.append(button);
    return button;
  });
  const collected = element(doc, 'span', 'gallery-counter', 'gallery-collected');
  const emptied = element(doc, 'span', 'gallery-counter', 'gallery-emptied');
  head.append(floors, collected, emptied);

  function render(rows, floor) {
    for (const button of floorButtons) {
      const name = button.dataset.floor;
      button.textContent = text(FLOOR_LABELS[name]);
      button.setAttribute('aria-pressed', String(name === floor));
      button.classList.toggle('is-active', name === floor);
    }
    const count = counters(rows);
    collected.textContent = text('galleryCollected', { n: count.collected, total: count.total });
    emptied.textContent = text('galleryEmptied', { total: count.emptied });
  }

  return Object.freeze({ element: head, render });
}
