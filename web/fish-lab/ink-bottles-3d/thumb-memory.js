// The thumbnails already made, bounded: at most `limit` pictures, the
// oldest stored dropped first. Pure.
export const THUMB_LIMIT = 160;

export function createThumbMemory(limit = THUMB_LIMIT) {
  const entries = new Map();
  return {
    get: (key) => entries.get(key),
    set(key, value) {
      entries.delete(key);
      entries.set(key, value);
      while (entries.size > limit) entries.delete(entries.keys().next().value);
    },
    clear: () => entries.clear(),
    get size() {
      return entries.size;
    },
  };
}
