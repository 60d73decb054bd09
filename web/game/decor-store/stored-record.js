// The decor record in memory and its copy in the page storage the two
// windows share. A shared record is read again before every operation and
// written after every change; writes that fail are dropped and the page
// goes on with the record it holds.
import { STORAGE_KEYS } from '../../lib/storage-keys.js';
import { copyAquascape, defaultAquascape, nextIdOf, readAquascape } from '../aquascape.js';

export function createStoredRecord({ storage, shared }) {
  const key = STORAGE_KEYS.decor;
  let data = defaultAquascape();
  // The stored text last read or written: the same text is not read twice.
  let known = null;

  function load() {
    let text;
    try {
      text = storage ? storage.getItem(key) : null;
    } catch {
      return;
    }
    if (typeof text !== 'string' || text === known) return;
    known = text;
    let parsed;
    try {
      parsed = JSON.parse(text);
    } catch {
      return;
    }
    data = readAquascape(parsed) ?? data;
  }

  function save() {
    if (!storage) return;
    const text = JSON.stringify(data);
    try {
      storage.setItem(key, text);
      known = text;
    } catch {
      // Kept in memory; the next successful write carries it.
    }
  }

  // The record an operation works on, read again first when shared.
  function open() {
    if (shared) load();
    return data;
  }

  load();

  return Object.freeze({
    open,
    read: () => copyAquascape(open()),
    load,
    save,
    // After a change: the next free id follows the items, and a shared
    // record is written.
    commit() {
      data.nextId = nextIdOf(data.items);
      if (shared) save();
    },
  });
}
