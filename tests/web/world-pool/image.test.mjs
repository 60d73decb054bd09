// The picture sent with a fish: centred on 512 x 320 with a 12-pixel margin.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { POOL_IMAGE_H, POOL_IMAGE_W, poolImageRect, renderPoolImage } from '../../../web/world-pool.js';

test('a drawing is scaled to fit inside the margin, centred, in whole pixels', () => {
  const cases = [
    // width, height, {x, y, w, h}
    [100, 50, { x: 12, y: 38, w: 488, h: 244 }],
    [960, 640, { x: 34, y: 12, w: 444, h: 296 }],
    [488, 296, { x: 12, y: 12, w: 488, h: 296 }],
    [1, 1, { x: 108, y: 12, w: 296, h: 296 }],
    [3, 7, { x: 193, y: 12, w: 127, h: 296 }],
    [5000, 10, { x: 12, y: 160, w: 488, h: 1 }],
  ];
  for (const [w, h, rect] of cases) assert.deepEqual(poolImageRect(w, h), rect, `${w} x ${h}`);
  for (const [w, h] of [
    [0, 10],
    [10, -1],
    [NaN, 5],
    [Infinity, 5],
  ])
    assert.equal(poolImageRect(w, h), null, `${w} x ${h}`);
});

// A document whose canvas notes what is drawn on it.
function drawingDocument(url = 'data:image/png;base64,AAAA') {
  const drawn = [];
  const canvas = { width: 0, height: 0, getContext: () => ({ drawImage: (...args) => drawn.push(args) }), toDataURL: () => url };
  return { doc: { createElement: (tag) => (tag === 'canvas' ? canvas : null) }, canvas, drawn };
}

test('the picture is drawn at its place on a 512 x 320 canvas and sent as a PNG data URL', async () => {
  const { doc, canvas, drawn } = drawingDocument();
  const picture = { naturalWidth: 100, naturalHeight: 50 };
  const url = await renderPoolImage('data:image/png;base64,xyz', { doc, decode: async () => picture });
  assert.equal(url, 'data:image/png;base64,AAAA');
  assert.deepEqual([canvas.width, canvas.height], [POOL_IMAGE_W, POOL_IMAGE_H]);
  assert.deepEqual(drawn, [[picture, 12, 38, 488, 244]]);
});

test('art that is no picture, does not decode, has no size or gives no PNG is refused', async () => {
  const cases = [
    ['not a data URL', 'https://example.test/a.png', async () => ({ naturalWidth: 1, naturalHeight: 1 }), undefined],
    ['no text', null, async () => ({ naturalWidth: 1, naturalHeight: 1 }), undefined],
    ['a decode failure', 'data:image/png;base64,x', async () => Promise.reject(new Error('decode')), undefined],
    ['no size', 'data:image/png;base64,x', async () => ({ naturalWidth: 0, naturalHeight: 0 }), undefined],
    ['a canvas without PNG', 'data:image/png;base64,x', async () => ({ naturalWidth: 2, naturalHeight: 2 }), 'data:,'],
  ];
  for (const [what, png, decode, url] of cases) {
    const { doc } = drawingDocument(url);
    await assert.rejects(renderPoolImage(png, { doc, decode }), /image|decode/, what);
  }
});
