// A memory of at most `limit` entries: storing past the limit drops the
// oldest stored first, and storing a key again makes it the newest. Pure.
export function createBoundedMemory(limit) {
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
