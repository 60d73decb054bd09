// The decor store of a page: the decor record in memory, kept in the page
// storage the two windows share. A shared store reads the record again
// before every operation and writes it after every change, so both windows
// work on the newest layout. Writes that fail are dropped: the page goes on
// with the data it holds.
//
// Subscribers hear "coins", "pack", {place: id}, {adjust: id}, "layout",
// and for a reload the other window caused {remote: true, place, topicChanged}.
//
// The store is an assembly of parts in decor-store/, each owning its
// state: the stored record, the listeners, the packs and the layout.
import { createLayout } from './decor-store/layout.js';
import { createListeners } from './decor-store/listeners.js';
import { createPacks } from './decor-store/packs.js';
import { createStoredRecord } from './decor-store/stored-record.js';

export { NOT_ENOUGH_COINS, NO_FREE_IDS, PACK_PRICE, drawPackKind, rarityFor } from './decor-store/packs.js';

export function createDecorStore({ storage = null, shared = false, random = Math.random } = {}) {
  const record = createStoredRecord({ storage, shared });
  const listeners = createListeners();
  const commit = (event) => {
    record.commit();
    listeners.emit(event);
  };
  const packs = createPacks({ record, random, commit });
  const layout = createLayout({ record, storage, commit });

  return Object.freeze({
    read: record.read,
    flush: record.save,
    reload(event) {
      record.load();
      if (event?.remote === true) listeners.emit({ remote: true, place: event.place ?? null, topicChanged: event.topicChanged === true });
      else listeners.emit('layout');
    },
    subscribe: listeners.subscribe,
    ...packs,
    ...layout,
  });
}
