import assert from 'node:assert/strict';
import { test } from 'node:test';
import { boundedDecodeSize, decodeBoundedImage, imageHeaderSize } from '../../../../web/fish-lab/draw-board/image-decode.js';

const bytes = (length, put) => {
  const b = new Uint8Array(length);
  put(b);
  return b;
};
const ascii = (b, at, text) => [...text].forEach((ch, i) => (b[at + i] = ch.charCodeAt(0)));

const png = (w, h) =>
  bytes(32, (b) => {
    b.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], 0);
    ascii(b, 12, 'IHDR');
    new DataView(b.buffer).setUint32(16, w);
    new DataView(b.buffer).setUint32(20, h);
  });
const riff = (chunk, put) =>
  bytes(32, (b) => {
    ascii(b, 0, 'RIFF');
    ascii(b, 8, 'WEBP');
    ascii(b, 12, chunk);
    put(b);
  });
const lossy = (w, h) =>
  riff('VP8 ', (b) => {
    b.set([0x9d, 0x01, 0x2a], 23);
    new DataView(b.buffer).setUint16(26, w, true);
    new DataView(b.buffer).setUint16(28, h, true);
  });
const lossless = (w, h) =>
  riff('VP8L', (b) => {
    b[20] = 0x2f;
    const bits = (w - 1) | ((h - 1) << 14);
    new DataView(b.buffer).setUint32(21, bits, true);
  });
const extended = (w, h) =>
  riff('VP8X', (b) => {
    const v = new DataView(b.buffer);
    v.setUint16(24, (w - 1) & 0xffff, true);
    b[26] = (w - 1) >> 16;
    v.setUint16(27, (h - 1) & 0xffff, true);
    b[29] = (h - 1) >> 16;
  });

test('the picture size comes from the PNG or WebP header', () => {
  const cases = [
    [png(12000, 9000), { width: 12000, height: 9000 }, 'PNG'],
    [lossy(3000, 2000), { width: 3000, height: 2000 }, 'lossy WebP'],
    [lossless(16384, 5), { width: 16384, height: 5 }, 'lossless WebP'],
    [extended(70000, 300), { width: 70000, height: 300 }, 'extended WebP'],
    [png(0, 10), null, 'an empty PNG'],
    [riff('VP8 ', () => {}), null, 'a lossy WebP without its start code'],
    [bytes(32, (b) => ascii(b, 0, 'GIF89a')), null, 'a GIF'],
    [new Uint8Array(10), null, 'too short'],
  ];
  for (const [header, size, why] of cases) assert.deepEqual(imageHeaderSize(header), size, why);
});

test('large pictures are decoded at no more than 2.5 x the board', async () => {
  const cases = [
    [[1000, 800], { width: 1000, height: 800, resized: false }],
    [[2400, 1600], { width: 2400, height: 1600, resized: false }],
    [[4800, 1600], { width: 2400, height: 800, resized: true }],
    [[3000, 3000], { width: 1600, height: 1600, resized: true }],
    [[100000, 10], { width: 2400, height: 1, resized: true }],
  ];
  for (const [[w, h], size] of cases) assert.deepEqual(boundedDecodeSize(w, h), size, `${w} x ${h}`);

  const file = (header) => ({ slice: () => ({ arrayBuffer: async () => header.buffer }) });
  const calls = [];
  const create = async (...args) => (calls.push(args.slice(1)), { width: 1, height: 1 });
  await decodeBoundedImage(file(png(9600, 6400)), create);
  await decodeBoundedImage(file(png(300, 200)), create);
  assert.deepEqual(calls, [[{ resizeWidth: 2400, resizeHeight: 1600, resizeQuality: 'high' }], []]);
  await assert.rejects(decodeBoundedImage(file(new Uint8Array(32)), create));
  assert.equal(calls.length, 2, 'an unreadable header is never decoded');
});
