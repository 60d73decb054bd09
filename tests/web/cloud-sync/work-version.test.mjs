// Both sides of a work: the remote entries the page accepts, the metadata
// that fits the host's header, and what changes a fingerprint.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { localVersion, remoteVersion } from '../../../web/cloud-sync.js';
import { canonicalJson } from '../../../web/cloud-sync/canonical-json.js';
import { workMetadata } from '../../../web/cloud-sync/work-version.js';
import { fish } from './support.mjs';

const HASH = 'ab'.repeat(32);
const live = { workId: 'draw-a', kind: 'fish', updatedAt: 10, version: 2, etag: '"e2"', name: ' Bubbles ', sha256: HASH, meta: { size: 'small' } };

test('remote entries: accepted shapes', async (t) => {
  const cases = [
    ['camel-case fields', live, { id: 'draw-a', name: 'Bubbles', metadata: { size: 'small' }, deleted: false }],
    [
      'snake-case fields and metadata as text',
      { ...live, workId: undefined, work_id: 'draw-a', updatedAt: undefined, updated_at: 3, meta: undefined, meta_json: '{"size":"medium"}' },
      { id: 'draw-a', updatedAt: 3, metadata: { size: 'medium' } },
    ],
    ['upper-case hash, no metadata', { ...live, sha256: HASH.toUpperCase(), meta: undefined }, { hash: HASH, metadata: {} }],
    ['a tombstone needs no name or hash', { workId: 'plant-x', kind: 'plant', updatedAt: 0, deleted: 1 }, { deleted: true, version: null, etag: null }],
    ['a version that is not a positive integer reads as none', { ...live, version: 0, etag: '' }, { version: null, etag: null }],
    ['40 UTF-16 units of name', { ...live, name: 'é'.repeat(40) }, { name: 'é'.repeat(40) }],
  ];
  for (const [name, raw, expected] of cases) {
    await t.test(name, () => {
      const remote = remoteVersion(raw);
      for (const [key, value] of Object.entries(expected)) assert.deepEqual(remote[key], value, key);
    });
  }
});

test('remote entries: refused shapes', async (t) => {
  const cases = [
    ['an unknown kind', { kind: 'rock' }],
    ['an identifier of the other kind', { workId: 'plant-a' }],
    ['an identifier with a slash', { workId: 'draw-a/b' }],
    ['a negative time', { updatedAt: -1 }],
    ['a fractional time', { updatedAt: 1.5 }],
    ['a deleted flag that is a word', { deleted: 'yes' }],
    ['a blank name', { name: '   ' }],
    ['41 UTF-16 units of name (20 astral characters and one more)', { name: `${'🐟'.repeat(20)}a` }],
    ['a short hash', { sha256: HASH.slice(1) }],
    ['metadata that is a list', { meta: [] }],
    ['metadata text that is not JSON', { meta: '{size' }],
    ['not an object', null],
  ];
  for (const [name, patch] of cases) {
    await t.test(name, () => {
      assert.throws(() => remoteVersion(patch === null ? null : { ...live, ...patch }), { code: 'invalid_remote_works' });
    });
  }
});

test('metadata over 7680 escaped characters goes without its ink statistics', async (t) => {
  // The escape of {"inkStats":{"pad":"x…","totalPixels":1},"size":"small"}.
  const escaped = (n) => encodeURIComponent(canonicalJson({ inkStats: { pad: 'x'.repeat(n), totalPixels: 1 }, size: 'small' })).length;
  const fits = 7680 - escaped(0);
  for (const [n, kept] of [
    [fits, true],
    [fits + 1, false],
  ]) {
    await t.test(`${escaped(n)} characters`, () => {
      const meta = workMetadata('fish', { size: 'small', inkStats: { totalPixels: 1, pad: 'x'.repeat(n) } });
      assert.equal('inkStats' in meta, kept);
      assert.equal(meta.size, 'small');
    });
  }
});

test('a fingerprint follows the name, picture and metadata, not the tank flag', async () => {
  const base = await localVersion('fish', fish('draw-a'));
  const same = await localVersion('fish', { ...fish('draw-a', { inTank: false }) });
  const renamed = await localVersion('fish', fish('draw-a', { name: 'Other' }));
  const redrawn = await localVersion('fish', fish('draw-a', { seed: 2 }));
  const resized = await localVersion('fish', fish('draw-a', { size: 'medium' }));
  assert.equal(same.fingerprint, base.fingerprint);
  assert.equal(new Set([base, renamed, redrawn, resized].map((v) => v.fingerprint)).size, 4);
  assert.equal(redrawn.hash === base.hash, false);
  await assert.rejects(localVersion('fish', { ...fish('draw-a'), size: 'huge' }), { code: 'local_work_unreadable' });
});
