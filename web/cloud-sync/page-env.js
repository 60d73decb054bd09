// What the sync takes from the page, gathered in one place so node tests can
// give their own: storage, journal, lock, clock, network and visibility,
// the window's events and the canvas that redraws a WebP picture.
import { createIndexedDbJournal, createMemoryJournal, JOURNAL_NAME } from './journal.js';

// A decoded picture {width, height, toPngDataUrl, close}; the size is known
// before anything is drawn.
async function decodeInCanvas(bytes, type) {
  const bitmap = await globalThis.createImageBitmap(new Blob([bytes], { type }));
  return {
    width: bitmap.width,
    height: bitmap.height,
    async toPngDataUrl() {
      const canvas = globalThis.document.createElement('canvas');
      canvas.width = bitmap.width;
      canvas.height = bitmap.height;
      canvas.getContext('2d').drawImage(bitmap, 0, 0);
      return canvas.toDataURL('image/png');
    },
    close() {
      bitmap.close?.();
    },
  };
}

const pageClock = Object.freeze({
  now: () => Date.now(),
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout: (id) => globalThis.clearTimeout(id),
  setInterval: (fn, ms) => globalThis.setInterval(fn, ms),
  clearInterval: (id) => globalThis.clearInterval(id),
});

export function pageEnvironment(overrides = {}) {
  const g = globalThis;
  const journal = g.indexedDB ? createIndexedDbJournal(g.indexedDB, JOURNAL_NAME) : createMemoryJournal();
  return {
    storage: g.localStorage,
    journal,
    locks: g.navigator?.locks,
    clock: pageClock,
    online: () => g.navigator?.onLine !== false,
    hidden: () => g.document?.visibilityState === 'hidden',
    window: g.window,
    document: g.document,
    decodeImage: decodeInCanvas,
    ...overrides,
  };
}
