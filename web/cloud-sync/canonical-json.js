// The page's canonical JSON: the text of JSON.stringify with every object's
// keys sorted and arrays kept in order. Fingerprints and the metadata size
// check use it, so the same work always gives the same text.

import { isRecord } from '../lib/record.js';

function sorted(value) {
  if (Array.isArray(value)) return value.map(sorted);
  if (!isRecord(value)) return value;
  const out = {};
  for (const key of Object.keys(value).sort()) {
    if (value[key] !== undefined) out[key] = sorted(value[key]);
  }
  return out;
}

export function canonicalJson(value) {
  return JSON.stringify(sorted(value));
}
