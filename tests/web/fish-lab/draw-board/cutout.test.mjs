import assert from 'node:assert/strict';
import { test } from 'node:test';
import { cutoutBackground } from '../../../../web/fish-lab/draw-board/cutout.js';

test('cutout clears light neutral pixels, fades the greys below them and keeps colour', () => {
  const cases = [
    // [r, g, b, alpha] -> alpha after
    [[255, 255, 255, 255], 0, 'white paper'],
    [[200, 200, 200, 255], 0, 'light grey'],
    [[255, 230, 230, 255], 0, 'a pale tint just under the saturation limit'],
    [[150, 150, 150, 255], 94, 'mid grey fades by k squared'],
    [[160, 160, 160, 100], 15, 'the fade scales the pixel’s own alpha'],
    [[132, 132, 132, 255], 255, 'the fade starts above 132'],
    [[40, 40, 40, 255], 255, 'dark outline'],
    [[255, 200, 200, 255], 255, 'a saturated pink stays'],
    [[255, 255, 255, 7], 7, 'nearly transparent pixels are left alone'],
    [[255, 255, 255, 8], 0, 'alpha 8 counts'],
  ];
  const rgba = new Uint8ClampedArray(cases.flatMap(([px]) => px));
  const changed = cutoutBackground(rgba);
  cases.forEach(([, alpha, why], i) => assert.equal(rgba[i * 4 + 3], alpha, why));
  assert.equal(changed, cases.filter(([px, alpha]) => px[3] !== alpha).length);
  // Colour channels are never touched.
  assert.deepEqual([...rgba.slice(0, 3)], [255, 255, 255]);
});
