// The page's canonical JSON: members sorted by the UTF-8 bytes of their
// keys, arrays kept in order, no white space, strings and numbers as
// JSON.stringify writes them; the same text the host makes of the same
// value. It is written as text member by member: an object's own key order
// puts integer-like keys first and cannot carry this order. Fingerprints
// and the metadata size check use it, so the same work always gives the
// same text. Values JSON.stringify leaves out or writes as null (undefined,
// functions, NaN) are left out or null here too.

// UTF-16 units ordered as their code points, which is the order of the
// UTF-8 bytes: the surrogates (astral characters) come after U+E000-U+FFFF.
const codePointRank = (unit) => (unit >= 0xd800 && unit <= 0xdfff ? unit + 0x2000 : unit >= 0xe000 ? unit - 0x800 : unit);

function compareUtf8(a, b) {
  const length = Math.min(a.length, b.length);
  for (let i = 0; i < length; i++) {
    const x = a.charCodeAt(i);
    const y = b.charCodeAt(i);
    if (x !== y) return codePointRank(x) - codePointRank(y);
  }
  return a.length - b.length;
}

const omitted = (value) => value === undefined || typeof value === 'function' || typeof value === 'symbol';

function write(value, key, parents) {
  if (value !== null && typeof value === 'object' && typeof value.toJSON === 'function') value = value.toJSON(key);
  if (value instanceof Number || value instanceof String || value instanceof Boolean) value = value.valueOf();
  if (value === null || typeof value !== 'object') return omitted(value) ? undefined : JSON.stringify(value);
  if (parents.has(value)) throw new TypeError('canonical JSON of a cyclic value');
  parents.add(value);
  let text;
  if (Array.isArray(value)) {
    text = `[${value.map((item, i) => write(item, String(i), parents) ?? 'null').join(',')}]`;
  } else {
    const members = [];
    for (const name of Object.keys(value).sort(compareUtf8)) {
      const member = write(value[name], name, parents);
      if (member !== undefined) members.push(`${JSON.stringify(name)}:${member}`);
    }
    text = `{${members.join(',')}}`;
  }
  parents.delete(value);
  return text;
}

// The text, or undefined for a value JSON.stringify gives none for.
export function canonicalJson(value) {
  return write(value, '', new Set());
}
