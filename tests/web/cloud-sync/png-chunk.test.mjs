// The payload chunk inside uploaded pictures: written and read back, and
// every damaged or odd picture handled without losing the picture itself.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { extractPngChunk, MR_META_CHUNK, packWorkPng } from '../../../web/cloud-sync.js';
import { insertPngChunk } from '../../../web/cloud-sync/png-chunk.js';
import { chunk, dataUrl, fish, pngBytes, pngUrl } from './support.mjs';

const payload = new TextEncoder().encode('{"fx":{"a":1}}');
const tagged = pngBytes(4, 3, { extra: [chunk(MR_META_CHUNK, payload)] });
const plain = pngBytes(4, 3);

test('the chunk table', async (t) => {
  const cases = [
    {
      name: 'round trip: the payload comes back and the picture is as before',
      input: insertPngChunk(plain, MR_META_CHUNK, payload),
      bytes: plain,
      payload,
    },
    {
      name: 'a bad CRC: the chunk goes, no payload',
      input: pngBytes(4, 3, { extra: [chunk(MR_META_CHUNK, payload, { crc: 1 })] }),
      bytes: plain,
      payload: null,
    },
    {
      name: 'a chunk running past the end: the input unchanged',
      input: Uint8Array.from([...plain.slice(0, 33), 0, 0, 1, 0, ...[...'mRmx'].map((c) => c.charCodeAt(0)), 1, 2, 3]),
      same: true,
      payload: null,
    },
    {
      name: 'a packed picture cut by 4 bytes has no IEND: unchanged, no payload',
      input: insertPngChunk(plain, MR_META_CHUNK, payload).slice(0, -4),
      same: true,
      payload: null,
    },
    {
      name: 'a chunk list that stops without IEND: unchanged, no payload',
      input: insertPngChunk(plain, MR_META_CHUNK, payload).slice(0, -12),
      same: true,
      payload: null,
    },
    { name: 'bytes after IEND are dropped', input: pngBytes(4, 3, { extra: [chunk(MR_META_CHUNK, payload)], tail: [1, 2, 3, 4, 5] }), bytes: plain, payload },
    { name: 'nothing to remove: the input unchanged, tail included', input: pngBytes(4, 3, { tail: [9, 9] }), same: true, payload: null },
    { name: 'not a PNG: unchanged', input: Uint8Array.from([1, 2, 3, 4]), same: true, payload: null },
    {
      name: 'two chunks of the type: both go, the one with a good CRC is read',
      input: pngBytes(4, 3, { extra: [chunk(MR_META_CHUNK, [1, 2], { crc: 7 }), chunk(MR_META_CHUNK, payload)] }),
      bytes: plain,
      payload,
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const out = extractPngChunk(c.input, MR_META_CHUNK);
      if (c.same) assert.equal(out.bytes, c.input);
      else assert.deepEqual([...out.bytes], [...c.bytes]);
      assert.deepEqual(out.payload === null ? null : [...out.payload], c.payload === null ? null : [...c.payload]);
    });
  }
});

test('packing replaces an earlier payload chunk with the current one, right before IEND', () => {
  const inkMap = pngUrl(4, 3, { seed: 9 });
  const stale = dataUrl(pngBytes(4, 3, { extra: [chunk(MR_META_CHUNK, [1, 2, 3])] }));
  const packed = packWorkPng(fish('draw-a', { png: stale, inkMap }));
  const { bytes, payload } = extractPngChunk(packed, MR_META_CHUNK);
  assert.deepEqual([...bytes], [...plain]);
  assert.deepEqual(JSON.parse(new TextDecoder().decode(payload)), { inkMap });
  assert.equal(String.fromCharCode(...packed.slice(-8, -4)), 'IEND');
  // With nothing to carry, the packed picture is the bare PNG.
  assert.deepEqual([...packWorkPng(fish('draw-b', { png: stale }))], [...plain]);
  assert.deepEqual([...packWorkPng(fish('draw-c', { png: dataUrl(tagged) }))], [...plain]);
});

// The service reads the payload by this exact name; it is ancillary (first
// letter lower case), so picture readers skip it.
test('the payload travels in the chunk the service names "mRmx", right before IEND', () => {
  const packed = packWorkPng(fish('draw-a', { png: dataUrl(plain), inkMap: pngUrl(4, 3, { seed: 2 }) }));
  const at = plain.length - 12;
  assert.equal(MR_META_CHUNK, 'mRmx');
  assert.equal(String.fromCharCode(...packed.slice(at + 4, at + 8)), 'mRmx');
  assert.equal(packed[at + 4] & 0x20, 0x20, 'ancillary');
});
