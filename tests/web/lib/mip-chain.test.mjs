import assert from 'node:assert/strict';
import { test } from 'node:test';

import { mipChain } from '../../../web/lib/mip-chain.js';

const image = (size, texel) => {
  const data = new Uint8Array(size * size * 4);
  for (let i = 0; i < size * size; i++) data.set(texel(i % size, Math.floor(i / size)), i * 4);
  return data;
};

test('mipChain: every level down to 1 x 1, each texel the mean of the four beneath it', () => {
  const base = image(4, (x, y) => [x * 60, y * 60, (x + y) % 2 ? 255 : 0, 255]);
  const levels = mipChain(base, 4, false);
  assert.deepEqual(
    levels.map((l) => [l.width, l.height, l.data.length]),
    [
      [4, 4, 64],
      [2, 2, 16],
      [1, 1, 4],
    ],
  );
  assert.equal(levels[0].data, base, 'the first level is the image itself');
  // The top-left texel of level 1 averages x, y in {0, 1}: (0 + 60 + 0 + 60) / 4.
  assert.deepEqual([...levels[1].data.slice(0, 4)], [30, 30, 128, 255]);
  assert.deepEqual([...levels[2].data], [90, 90, 128, 255]);
});

test('mipChain: sRGB colour is averaged as light, alpha and linear data as bytes', () => {
  const base = image(2, (x, y) => ((x + y) % 2 ? [255, 255, 255, 0] : [0, 0, 0, 255]));
  // Half the light is 0.5 linear, which sRGB encodes as 188.
  assert.deepEqual([...mipChain(base, 2, true)[1].data], [188, 188, 188, 128]);
  assert.deepEqual([...mipChain(base, 2, false)[1].data], [128, 128, 128, 128]);
});

test('mipChain: refuses what the GPU would round its own way or what is not the named size', () => {
  const cases = [
    [new Uint8Array(3 * 3 * 4), 3],
    [new Uint8Array(6 * 6 * 4), 6],
    [new Uint8Array(4 * 4 * 4), 8],
    [new Uint8Array(0), 0],
  ];
  for (const [data, size] of cases) assert.equal(mipChain(data, size, false), null, `size ${size}`);
  assert.equal(mipChain(new Uint8Array(4), 1, false).length, 1);
});
