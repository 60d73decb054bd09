// The general table of page texts, built from the row lists of the pages.
// A key may be defined once: with two rows, one of their texts would be
// lost without a word, so a second definition stops the table from loading.

// lists: [[name, [[key, row], …]], …] in any order; returns the table as a
// plain object, or throws naming the key and both lists that define it.
export function mergeRows(lists) {
  const table = {};
  const owner = new Map();
  for (const [name, entries] of lists) {
    for (const [key, row] of entries) {
      if (owner.has(key)) throw new Error(`page texts: "${key}" is defined twice, in ${owner.get(key)} and in ${name}`);
      owner.set(key, name);
      table[key] = row;
    }
  }
  return table;
}
