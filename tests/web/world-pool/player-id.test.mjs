// This player's id on the pool: made once and kept; temporary when the
// page storage cannot keep it.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { STORAGE_KEYS } from '../../../web/lib/storage-keys.js';
import { poolPlayerId } from '../../../web/world-pool.js';
import { randomBase36 } from '../../../web/world-pool/player-id.js';
import { memoryStorage } from '../../support/memory-storage.mjs';

test('a new id is made once from the time and 8 random characters, then kept; a bad stored one is replaced', () => {
  const storage = memoryStorage();
  const id = poolPlayerId(storage, { now: () => 1700000000000 });
  assert.match(id, /^p_loyw3v28_[0-9a-z]{8}$/);
  assert.equal(storage.getItem(STORAGE_KEYS.worldPlayerId), id);
  assert.equal(poolPlayerId(storage, { now: () => 5 }), id);
  for (const bad of ['', 'p_', 'p_abc_1234567', 'p_ABC_12345678', 'x_abc_12345678', 'p_abc_12345678 ']) {
    const kept = memoryStorage({ [STORAGE_KEYS.worldPlayerId]: bad });
    assert.match(poolPlayerId(kept, { now: () => 36 }), /^p_10_[0-9a-z]{8}$/, JSON.stringify(bad));
  }
});

test('storage that cannot keep the id gives a temporary one each time', () => {
  const full = memoryStorage();
  full.failWrites(5);
  const broken = {
    getItem() {
      throw new Error('denied');
    },
  };
  for (const storage of [full, broken, null]) assert.match(poolPlayerId(storage), /^p_anon_[0-9a-z]{8}$/);
  assert.equal(full.items.size, 0);
});

test('random characters take every byte below 252 evenly and skip the rest', () => {
  const bytes = [255, 252, 0, 35, 36, 251];
  const fill = (array) => {
    array.set(bytes.splice(0, array.length).concat(new Array(array.length).fill(253)).slice(0, array.length));
    return array;
  };
  assert.equal(randomBase36(4, fill), '0z0z');
});
