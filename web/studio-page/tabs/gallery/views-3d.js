// The gallery's 3D views: the cabinet of shelves and the detail's
// spotlight, both of the lazily loaded bottle module. Any throw, or a lost
// graphics context in either, disposes both and tells the gallery, which
// shows its 2D bottles from then on (a lost context is not waited back).
import { bottleVisual } from '../../../fish-lab/draw-board.js';

const SPOTLIGHT = Object.freeze({ interactive: true, autoRotate: true, celebrate: false, bloom: true });

const disposeQuietly = (view) => {
  try {
    view?.dispose();
  } catch {
    /* gone all the same */
  }
};

// cabinet: the shelf's container; onSelect(inkId) from the shelf; onLost()
// once the views are gone.
export function createViews3D({ doc, cabinet, onSelect, onLost }) {
  let module = null;
  let shelf = null;
  let spotlight = null;
  let spotCanvas = null;
  let quiet = false; // a selection we make ourselves is not told back
  let lost = false;

  function drop() {
    if (lost) return;
    lost = true;
    const [heldShelf, heldSpot] = [shelf, spotlight];
    shelf = null;
    spotlight = null;
    disposeQuietly(heldShelf);
    disposeQuietly(heldSpot);
    spotCanvas?.remove();
    spotCanvas = null;
    cabinet.replaceChildren();
    onLost();
  }

  cabinet.addEventListener('webglcontextlost', () => drop());

  return Object.freeze({
    // Mounts the cabinet; false when it cannot be had.
    attach(bottles, rows, options) {
      if (lost || shelf) return Boolean(shelf);
      try {
        module = bottles;
        shelf = bottles.mountBottleShelf3D(cabinet, rows, {
          tierFilter: options.floor,
          selectedId: options.selectedId,
          language: options.language,
          bloom: true,
          onSelect: (row) => {
            if (!quiet && typeof row?.inkId === 'string') onSelect(row.inkId);
          },
        });
        return true;
      } catch {
        shelf = null;
        drop();
        return false;
      }
    },
    update(rows, options) {
      if (!shelf) return;
      try {
        shelf.updateEntries(rows, { tierFilter: options.floor, selectedId: options.selectedId, language: options.language });
      } catch {
        drop();
      }
    },
    select(inkId) {
      if (!shelf || !inkId) return;
      quiet = true;
      try {
        shelf.select(inkId);
      } catch {
        drop();
      } finally {
        quiet = false;
      }
    },
    // Shows the row's bottle turning in `box`; false when the 2D bottle
    // is to stay.
    spotlight(box, row) {
      if (lost || !module) return false;
      const visual = bottleVisual(row);
      try {
        if (spotlight) spotlight.setInk(row.inkId, visual);
        else {
          spotCanvas = doc.createElement('canvas');
          spotCanvas.className = 'gallery-spotlight';
          spotCanvas.width = 320;
          spotCanvas.height = 320;
          spotlight = module.mountBottleSpotlight(spotCanvas, row.inkId, { ...SPOTLIGHT, ...visual });
          spotlight.onContextLost?.(() => drop());
        }
      } catch {
        drop();
        return false;
      }
      if (spotCanvas.parentNode !== box) box.replaceChildren(spotCanvas);
      spotlight.resize();
      return true;
    },
    resize() {
      try {
        shelf?.resize();
        spotlight?.resize();
      } catch {
        drop();
      }
    },
    get live() {
      return shelf !== null;
    },
    get lost() {
      return lost;
    },
  });
}
