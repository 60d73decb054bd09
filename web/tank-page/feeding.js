// Feeding and the ink glow: feed requests from the studio, the other
// window's storage and the F key, and the brightness the renderer shows.
import { readStorage } from '../lib/page-storage.js';
import { STORAGE_KEYS } from '../lib/storage-keys.js';
import { isTextEntry } from '../lib/text-entry.js';
import { guarded } from './page.js';

export const FX_MODES = Object.freeze(['soft', 'standard', 'vivid']);
const FEED_MEMORY = 32;
const FEED_QUEUE = 8;

// A request with an id already seen among the last 32 is a repeat (the same
// request relayed twice); requests without an id always feed. Before the
// renderer exists, up to 8 feeds wait for it.
export function feed(page, id = null) {
  if (id !== null && id !== undefined) {
    const key = String(id);
    if (page.feedIds.includes(key)) return;
    page.feedIds.push(key);
    if (page.feedIds.length > FEED_MEMORY) page.feedIds.shift();
  }
  if (page.tank) guarded(page, () => page.tank.dropFood());
  else if (page.queuedFeeds < FEED_QUEUE) page.queuedFeeds += 1;
}

// The feeds that waited for the renderer.
export function feedQueued(page) {
  for (; page.queuedFeeds > 0; page.queuedFeeds -= 1) guarded(page, () => page.tank.dropFood());
}

export const storedBrightness = () => readStorage(STORAGE_KEYS.fxBrightness);

export function setBrightness(page, mode) {
  if (!FX_MODES.includes(mode)) return;
  page.fxBrightness = mode;
  page.tank?.setFxBrightness(mode);
}

// F feeds unless another listener handled it, it is a shortcut, a repeat,
// an input-method step or typing.
export function isFeedKey(event) {
  return (
    (event.key === 'f' || event.key === 'F') &&
    !event.defaultPrevented &&
    !event.ctrlKey &&
    !event.altKey &&
    !event.metaKey &&
    !event.repeat &&
    !event.isComposing &&
    !isTextEntry(event.target)
  );
}
