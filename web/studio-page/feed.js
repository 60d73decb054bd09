// The feed control: a new random id in page storage, which the tank's
// storage event reads, and the same id relayed for a tank that missed it.
import { writeStorage } from '../lib/page-storage.js';
import { STORAGE_KEYS } from '../lib/storage-keys.js';

function randomId() {
  const bytes = new Uint8Array(8);
  globalThis.crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

export function mountFeed({ doc, relay }) {
  doc.getElementById('studio-feed')?.addEventListener('click', () => {
    const id = randomId();
    writeStorage(STORAGE_KEYS.feed, id);
    relay('feed', id);
  });
}
