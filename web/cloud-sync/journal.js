// The journal: one row per work of what this device last agreed with the
// cloud and what it still has to send. Behind a small adapter ({open} giving
// {getAll, put, close}) so the page keeps it in IndexedDB and tests keep it
// in memory. Every row is checked when read; a row that fails the checks is
// left out, which at worst turns the work's next upload into a conflict.
import { STORAGE_KEYS } from '../lib/storage-keys.js';
import { isRecord } from '../lib/record.js';
import { kindOf } from './kinds.js';
import { storedRemote } from './work-version.js';

export const JOURNAL_NAME = STORAGE_KEYS.cloudWorks;
const JOURNAL_VERSION = 1;
const STORE = 'works';
const HASH = /^[0-9a-f]{64}$/;

const isHash = (value) => typeof value === 'string' && HASH.test(value);
const optionalFlag = (value) => value === undefined || typeof value === 'boolean';

function readPending(value, table) {
  if (value === null) return null;
  if (!isRecord(value) || !optionalFlag(value.overwriteConflict)) return undefined;
  const overwrite = value.overwriteConflict === true ? { overwriteConflict: true } : {};
  if (value.action === 'delete') return { action: 'delete', ...overwrite };
  if (value.action !== 'put' || !isHash(value.hash) || !isHash(value.fingerprint)) return undefined;
  let work;
  try {
    work = table.validate(value.work);
  } catch {
    return undefined;
  }
  return { action: 'put', work, hash: value.hash, fingerprint: value.fingerprint, ...overwrite };
}

// The row as the sync uses it, or null when it is not one.
export function readJournalRow(value) {
  if (!isRecord(value)) return null;
  const table = kindOf(value.kind);
  const { id, owner, localFingerprint, conflict, acceptRemote } = value;
  if (table === null || typeof id !== 'string' || !table.idPattern.test(id)) return null;
  if (typeof owner !== 'string' || owner === '' || typeof conflict !== 'boolean' || typeof acceptRemote !== 'boolean') return null;
  if (localFingerprint !== null && !isHash(localFingerprint)) return null;
  let remote;
  try {
    remote = storedRemote(value.remote ?? null);
  } catch {
    return null;
  }
  if (remote !== null && (remote.id !== id || remote.kind !== table.kind)) return null;
  const pending = readPending(value.pending ?? null, table);
  if (pending === undefined) return null;
  return { id, kind: table.kind, owner, remote, localFingerprint, pending, conflict, acceptRemote };
}

// Rows written by this page hold only the fields above: no token, secret
// or device id ever reaches the journal.
export function journalRow({ id, kind, owner, remote, localFingerprint, pending, conflict, acceptRemote }) {
  return { id, kind, owner, remote: remote ?? null, localFingerprint: localFingerprint ?? null, pending: pending ?? null, conflict, acceptRemote };
}

// A journal that lives as long as the page (node tests, and browsers with
// no IndexedDB).
export function createMemoryJournal() {
  const rows = new Map();
  return Object.freeze({
    async open() {
      return Object.freeze({
        async getAll() {
          return [...rows.values()].map((row) => structuredClone(row));
        },
        async put(row) {
          rows.set(row.id, structuredClone(row));
        },
        close() {},
      });
    },
  });
}

const settle = (request) =>
  new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error('indexeddb_failed'));
  });

function finished(transaction) {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error ?? new Error('indexeddb_failed'));
    transaction.onabort = () => reject(transaction.error ?? new Error('indexeddb_aborted'));
  });
}

// The journal in the page's IndexedDB.
export function createIndexedDbJournal(factory, name = JOURNAL_NAME) {
  return Object.freeze({
    async open() {
      const request = factory.open(name, JOURNAL_VERSION);
      request.onupgradeneeded = () => {
        const db = request.result;
        if (!db.objectStoreNames.contains(STORE)) db.createObjectStore(STORE, { keyPath: 'id' });
      };
      const db = await settle(request);
      return Object.freeze({
        async getAll() {
          const transaction = db.transaction(STORE, 'readonly');
          const rows = await settle(transaction.objectStore(STORE).getAll());
          await finished(transaction);
          return rows;
        },
        async put(row) {
          const transaction = db.transaction(STORE, 'readwrite');
          transaction.objectStore(STORE).put(row);
          await finished(transaction);
        },
        close() {
          db.close();
        },
      });
    },
  });
}
