// Readers of single values from the raid service's replies and the host's
// answers. Each takes anything and answers a checked value or the fallback,
// so one odd field never reaches a page as it came.

// Names are cut to this length; ids longer than MAX_ID are no ids.
export const MAX_NAME = 64;
export const MAX_ID = 128;
export const MAX_ERROR = 64;

// A name: a string, cut to MAX_NAME characters; "" or anything else gives
// the fallback.
export function readName(value, fallback = '') {
  if (typeof value !== 'string' || value === '') return fallback;
  return Array.from(value).slice(0, MAX_NAME).join('');
}

// An id: a non-empty string of at most MAX_ID characters, or a safe
// integer kept as text; anything else is null.
export function readId(value) {
  if (typeof value === 'string') return value !== '' && value.length <= MAX_ID ? value : null;
  if (Number.isSafeInteger(value)) return String(value);
  return null;
}

// A time or a count: a finite number, else null.
export function readNumber(value) {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

// A count that cannot go below zero: a whole number ≥ 0, else the fallback.
export function readCount(value, fallback = 0) {
  return typeof value === 'number' && Number.isFinite(value) && value >= 0 ? Math.floor(value) : fallback;
}

// The first `limit` rows of `list` that `readRow` accepts (it answers null
// for a row it drops); anything but an array is an empty list.
export function readRows(list, readRow, limit) {
  const rows = [];
  if (!Array.isArray(list)) return rows;
  for (const entry of list) {
    if (rows.length >= limit) break;
    const row = readRow(entry);
    if (row !== null) rows.push(row);
  }
  return rows;
}

// A service error code: a short string, else "".
export function readError(value) {
  return typeof value === 'string' && value.length <= MAX_ERROR ? value : '';
}
