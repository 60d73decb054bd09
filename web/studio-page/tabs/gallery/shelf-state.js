// What the gallery shows: the board's ink rows as last read, the floor on
// show and the selected bottle. A new floor clears the selection; a bottle
// the rows do not hold cannot be selected.
import { floorOf, floorRows, readRows } from './floors.js';

// entries() gives the board's gallery entries (or nothing).
export function createShelfState({ entries }) {
  let floor = 'low';
  let rows = readRows([]);
  let selectedId = null;

  const rowOf = (id) => rows.find((row) => row.inkId === id) ?? null;

  return Object.freeze({
    get floor() {
      return floor;
    },
    get rows() {
      return rows;
    },
    get selectedId() {
      return selectedId;
    },
    rowOf,
    selectedRow: () => (selectedId ? rowOf(selectedId) : null),
    onFloor: () => floorRows(rows, floor),
    // What the 3D views are told with the rows.
    viewOptions: (language) => ({ floor, selectedId, language }),
    // Reads the board again; true when a row changed.
    read() {
      const next = readRows(entries());
      const changed = JSON.stringify(next) !== JSON.stringify(rows);
      rows = next;
      return changed;
    },
    // True when the floor changed.
    setFloor(name) {
      const next = floorOf(name);
      if (next === floor) return false;
      floor = next;
      selectedId = null;
      return true;
    },
    // True when the rows hold the bottle.
    select(id) {
      if (!rowOf(id)) return false;
      selectedId = id;
      return true;
    },
  });
}
