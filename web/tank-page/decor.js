// The decor the tank shows: the placed pieces of the decor record, handed
// to the renderer when the layout changes. A piece that was just placed
// (locally or in the studio) gets a puff of sand.
import { lockedIds } from '../game/aquascape.js';
import { guarded } from './page.js';

export function placedDecor(store) {
  const scape = store.read();
  const locked = lockedIds(scape);
  return scape.items.filter((item) => item.pose && !locked.has(item.id));
}

export function syncDecor(page, puff = null) {
  if (!page.tank) return;
  const items = placedDecor(page.session.decorStore);
  const signature = JSON.stringify(items);
  if (signature === page.decorSignature && puff === null) return;
  page.decorSignature = signature;
  page.tank.setDecor(items, puff);
}

// Coin changes leave the layout alone; every other change may move a piece.
export function watchDecor(page) {
  return page.session.decorStore.subscribe((event) => {
    if (event === 'coins') return;
    const puff = event && typeof event === 'object' && event.place !== undefined ? event.place : null;
    guarded(page, syncDecor, page, puff);
  });
}

// The piece a relayed place names: decor ids travel as digits, plant ids as they are.
export function decorPlaceId(place) {
  if (typeof place === 'number') return place;
  if (typeof place !== 'string' || place === '') return null;
  return /^\d+$/.test(place) ? Number(place) : place;
}
