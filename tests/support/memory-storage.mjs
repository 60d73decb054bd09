// Page storage in memory for the front-end tests: `items` to look into,
// `writes` counts every setItem, and `failWrites(n)` makes the next n
// writes fail as a full storage does.
export function memoryStorage(initial = {}) {
  const items = new Map(Object.entries(initial));
  let failing = 0;
  let writes = 0;
  return {
    items,
    get writes() {
      return writes;
    },
    getItem: (key) => (items.has(key) ? items.get(key) : null),
    setItem(key, value) {
      if (failing > 0) {
        failing--;
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      }
      writes += 1;
      items.set(key, String(value));
    },
    removeItem: (key) => items.delete(key),
    failWrites(count = 1) {
      failing = count;
    },
  };
}
