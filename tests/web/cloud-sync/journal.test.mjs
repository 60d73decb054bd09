// The journal in IndexedDB: created on first open, rows kept across opens,
// and rows that fail the checks left out when read.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { IDBFactory } from 'fake-indexeddb';
import { createIndexedDbJournal, journalRow, readJournalRow } from '../../../web/cloud-sync/journal.js';

const HASH = 'cd'.repeat(32);
const row = journalRow({
  id: 'draw-a',
  kind: 'fish',
  owner: 'acct-1',
  remote: null,
  localFingerprint: HASH,
  pending: { action: 'delete' },
  conflict: false,
  acceptRemote: false,
});

test('rows written in one open are read in the next', async () => {
  const journal = createIndexedDbJournal(new IDBFactory());
  const first = await journal.open();
  await first.put(row);
  await first.put({ ...row, id: 'draw-b', conflict: true });
  first.close();
  const second = await journal.open();
  const rows = (await second.getAll()).map(readJournalRow);
  second.close();
  assert.deepEqual(
    rows.map((r) => [r.id, r.conflict, r.pending]),
    [
      ['draw-a', false, { action: 'delete' }],
      ['draw-b', true, { action: 'delete' }],
    ],
  );
});

test('a row that fails the checks reads as none', () => {
  const cases = [
    ['an identifier of the other kind', { id: 'plant-a' }],
    ['no owner', { owner: '' }],
    ['a fingerprint that is not a hash', { localFingerprint: 'abc' }],
    ['an unknown pending action', { pending: { action: 'move' } }],
    ['a pending upload of a work that does not validate', { pending: { action: 'put', work: { id: 'draw-a' }, hash: HASH, fingerprint: HASH } }],
    ['a remote of another work', { remote: { id: 'draw-b', kind: 'fish', updatedAt: 1, deleted: true, version: null, etag: null } }],
  ];
  assert.notEqual(readJournalRow(row), null);
  for (const [name, patch] of cases) assert.equal(readJournalRow({ ...row, ...patch }), null, name);
});
