// The two stores as the sync reads and writes them. A read is strict: a
// record that is not what the stores write is unreadable as a whole, so a
// damaged record is never taken for a list of deletions. Writes compare the
// one entry they change with the text the scan saw and write back the rest
// of the record as read, with nothing awaited between compare and write.
import { SYNC_CODES, syncFailure } from './codes.js';
import { isRecord } from '../lib/record.js';
import { kindOf } from './kinds.js';

// {exists, text, record, entries: Map(id -> entry text)} or {unreadable: true}.
export function scanStore(storage, kind) {
  const table = kindOf(kind);
  const text = storage.getItem(table.key);
  if (text === null || text === undefined) return { exists: false, text: null, record: null, entries: new Map(), raws: new Map() };
  let record;
  try {
    record = JSON.parse(text);
  } catch {
    return { unreadable: true };
  }
  if (!isRecord(record) || !Array.isArray(record[table.list])) return { unreadable: true };
  if (table.version !== null && record.version !== table.version) return { unreadable: true };
  const entries = new Map();
  const raws = new Map();
  for (const entry of record[table.list]) {
    const id = isRecord(entry) ? entry.id : undefined;
    if (typeof id !== 'string' || !table.idPattern.test(id) || entries.has(id)) return { unreadable: true };
    entries.set(id, JSON.stringify(entry));
    raws.set(id, entry);
  }
  return { exists: true, text, record, entries, raws };
}

const changed = () => {
  throw syncFailure(SYNC_CODES.localWorkChanged);
};

function emptyRecord(table) {
  return table.version === null ? { [table.list]: [] } : { version: table.version, [table.list]: [] };
}

// Puts entry (or removes the work when entry is null) when the stored entry
// of that id is still the text the scan captured (null: none).
export function compareAndWrite(storage, kind, id, capturedText, entry) {
  const table = kindOf(kind);
  const now = scanStore(storage, kind);
  if (now.unreadable) changed();
  if ((now.entries.get(id) ?? null) !== capturedText) changed();
  const record = now.exists ? now.record : emptyRecord(table);
  const list = record[table.list];
  const at = list.findIndex((e) => e.id === id);
  if (entry === null) {
    if (at < 0) return;
    list.splice(at, 1);
  } else if (at >= 0) {
    list[at] = entry;
  } else {
    if (list.length >= table.limit) throw syncFailure(SYNC_CODES.localWorkLimit);
    list.push(entry);
  }
  storage.setItem(table.key, JSON.stringify(record));
}
