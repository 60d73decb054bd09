// What the panel shows, read fresh from the store and the plant record,
// and which placed piece is selected.
import { lockedIds } from '../aquascape.js';
import { DRAWN_PLANT_KIND, drawnPlantEdge, placementEdge } from '../decor.js';
import { readDrawPlants } from '../drawn-plants.js';

export function readView(store, storage) {
  const scape = store.read();
  const locked = lockedIds(scape);
  const decor = scape.items.filter((item) => !locked.has(item.id)).map((item) => ({ id: item.id, kind: item.kind, pose: item.pose, plant: null }));
  const plants = readDrawPlants(storage).items.map((plant) => ({ id: plant.id, kind: DRAWN_PLANT_KIND, pose: plant.inTank ? plant.pose : null, plant }));
  return { scape, decor, plants, placed: [...decor, ...plants].filter((entry) => entry.pose) };
}

// How far from the centre a piece may stand at a scale.
export const edgeOf = (entry, scale) => (entry.plant ? drawnPlantEdge(entry.plant.aspect, scale) : placementEdge(entry.kind, scale));

// Decor ids are numbers, drawn-plant ids strings.
export function entryIn(view, id) {
  return (typeof id === 'number' ? view.decor.find((e) => e.id === id) : view.plants.find((e) => e.id === id)) ?? null;
}

// The view last read and the selected id. read() drops a selection that is
// no longer placed.
export function createPanelView(store, storage) {
  let view = null;
  let selected = null;
  const entryOf = (id) => entryIn(view, id);
  return {
    get view() {
      return view;
    },
    get selected() {
      return selected;
    },
    read() {
      view = readView(store, storage);
      if (selected !== null && !entryOf(selected)?.pose) selected = null;
      return view;
    },
    // Reads the view without touching the selection.
    peek() {
      view = readView(store, storage);
      return view;
    },
    entryOf,
    select(id) {
      selected = id;
    },
    // The selected piece while it is placed, else null.
    selectedEntry() {
      const entry = selected === null ? null : entryOf(selected);
      return entry?.pose ? entry : null;
    },
  };
}
