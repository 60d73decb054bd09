// The items on the sand: placing one at a free spot beside the decor and
// the drawn plants, moving, turning and scaling it, and stowing it again.
// Items still waiting in a pack stay where they are.
import { lockedIds } from '../aquascape.js';
import { DECOR, normalizePlacement, placementEdge } from '../decor.js';
import { findSpot, placedFootprints } from '../decor-spot.js';
import { plantsInTank, readDrawPlants } from '../drawn-plants.js';

const DECOR_ROOM = 0.035;
const DECOR_PREFERRED_Z = 0.55;

const POSE_KEYS = Object.freeze(['x', 'z', 'yaw', 'scale']);
const samePose = (a, b) => POSE_KEYS.every((key) => a[key] === b[key]);

const itemOf = (data, id) => data.items.find((item) => item.id === id);
// A placed item that is not waiting in a pack.
function placedItem(data, id) {
  const item = itemOf(data, id);
  return item && item.pose && !lockedIds(data).has(id) ? item : null;
}

// record: the stored record {open()}; storage: the page storage the drawn
// plants are read from; commit(event): the change is kept and told.
export function createLayout({ record, storage, commit }) {
  const plantsOnSand = () => plantsInTank(readDrawPlants(storage).items);

  return Object.freeze({
    place(id) {
      const data = record.open();
      const item = itemOf(data, id);
      if (!item || item.pose || lockedIds(data).has(id)) return false;
      const placed = placedFootprints([...data.items, ...plantsOnSand()]);
      const spot = findSpot(placed, {
        radius: DECOR[item.kind].radius,
        edge: placementEdge(item.kind, 1),
        minRoom: DECOR_ROOM,
        preferZ: DECOR_PREFERRED_Z,
      });
      if (!spot) return false;
      item.pose = normalizePlacement(item.kind, { x: spot.x, z: spot.z, yaw: 0, scale: 1 });
      commit({ place: id });
      return true;
    },
    // patch: any of {x, z, yaw, scale}; the pose stays on the sand.
    adjust(id, patch) {
      const item = placedItem(record.open(), id);
      if (!item) return false;
      const given = {};
      for (const name of POSE_KEYS) if (patch && patch[name] !== undefined) given[name] = patch[name];
      const pose = normalizePlacement(item.kind, { ...item.pose, ...given });
      if (samePose(pose, item.pose)) return false;
      item.pose = pose;
      commit({ adjust: id });
      return true;
    },
    stow(id) {
      const item = placedItem(record.open(), id);
      if (!item) return false;
      item.pose = null;
      commit('layout');
      return true;
    },
  });
}
