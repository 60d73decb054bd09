import assert from 'node:assert/strict';
import { test } from 'node:test';
import { validateDrawFish } from '../../../../web/fish-lab/draw-model.js';
import { clampSpent, eyeFractions, newWorkId, shrinkToTarget, startScale } from '../../../../web/fish-lab/draw-board/work-export.js';

// A fake encoder whose output grows with the pixel count.
function encoder(perPixel) {
  const sizes = [];
  return {
    sizes,
    encode: (w, h) => {
      sizes.push([w, h]);
      return 'x'.repeat(Math.ceil(w * h * perPixel));
    },
  };
}

test('the export shrinks by 0.8 until the PNG and the ink map fit', () => {
  const box = { x: 0, y: 0, w: 600, h: 400 };
  // Fits at once: one render, no ink map.
  const small = encoder(0.5);
  const maps = encoder(1);
  const plain = shrinkToTarget({ box, scale: 1, inked: false, render: small.encode, encodeMap: maps.encode });
  assert.deepEqual([plain.width, plain.height, plain.inkMap], [600, 400, null]);
  assert.equal(maps.sizes.length, 0);

  // 2 characters a pixel: over 220,000 until 600 x 400 x 0.8^n x ... fits.
  const heavy = encoder(2);
  const shrunk = shrinkToTarget({ box, scale: 1, inked: false, render: heavy.encode, encodeMap: maps.encode });
  assert.ok(shrunk.png.length <= 220_000 && shrunk.width * shrunk.height * 2 <= 220_000);
  assert.deepEqual(heavy.sizes.slice(0, 3), [
    [600, 400],
    [480, 320],
    [384, 256],
  ]);

  // Never fits: stops once both sides are at most 96.
  const hopeless = encoder(1000);
  const floor = shrinkToTarget({ box, scale: 1, inked: false, render: hopeless.encode, encodeMap: maps.encode });
  assert.ok(floor.width <= 96 && floor.height <= 96);
  const [pw, ph] = hopeless.sizes.at(-2);
  assert.ok(pw > 96 || ph > 96, 'the size before the last was still above 96');

  // With ink the target is 260,000, and a map over 400,000 shrinks again.
  const art = encoder(1);
  const bigMap = encoder(2);
  const inked = shrinkToTarget({ box, scale: 1, inked: true, render: art.encode, encodeMap: bigMap.encode });
  assert.deepEqual(art.sizes[0], [600, 400], '240,000 characters fit the inked target');
  assert.ok(inked.inkMap.length <= 400_000);
  assert.deepEqual(bigMap.sizes, [
    [600, 400],
    [480, 320],
  ]);
  assert.deepEqual([inked.width, inked.height], [480, 320], 'the art is rendered again at the map’s size');
});

test('start scales of fish and plants', () => {
  const cases = [
    ['fish', { w: 320, h: 200 }, 1],
    ['fish', { w: 960, h: 300 }, 640 / 960],
    ['fish', { w: 400, h: 600 }, 480 / 600],
    ['plant', { w: 960, h: 300 }, 768 / 960],
    ['plant', { w: 300, h: 640 }, 540 / 640],
  ];
  for (const [mode, box, scale] of cases) assert.equal(startScale(mode, box), scale, `${mode} ${box.w} x ${box.h}`);
});

test('eyes become fractions of the art box, mirrored for a left-facing fish', () => {
  const box = { x: 100, y: 50, w: 200, h: 100 };
  const eyes = [
    { x: 100, y: 75, rx: 10, ry: 12 },
    { x: 250, y: 150, rx: 4, ry: 5 },
    { x: 90, y: 40, rx: 500, ry: 0 },
  ];
  assert.deepEqual(eyeFractions(eyes, box, false), [
    { x: 0, y: 0.25, rx: 0.05, ry: 0.12 },
    { x: 0.75, y: 1, rx: 0.02, ry: 0.05 },
    { x: 0, y: 0, rx: 1, ry: 1e-4 },
  ]);
  const mirrored = eyeFractions(eyes, box, true);
  assert.equal(mirrored[0].x, 1, 'the far-left eye of a left-facing fish lands at the right end');
  assert.equal(mirrored[1].x, 0.25);
  // Every result is a valid stored eye.
  const fish = validateDrawFish({
    id: 'draw-a',
    name: 'A',
    png: 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
    size: 'small',
    inTank: true,
    eyes: mirrored,
  });
  assert.equal(fish.eyes.length, 3);
});

test('spent ink over the bag by rounding only is cut to the bag', () => {
  const bag = { t1_pearl_aqua: 100, t2_neon_cyan: 50 };
  const cases = [
    [{ t1_pearl_aqua: 100 + 1e-10 }, { t1_pearl_aqua: 100 }],
    [{ t1_pearl_aqua: 100 + 1e-9 }, { t1_pearl_aqua: 100 }],
    [{ t1_pearl_aqua: 100.001 }, { t1_pearl_aqua: 100.001 }, 'a real excess is left for the vault to refuse'],
    [{ t1_pearl_aqua: 40, t2_neon_cyan: 0 }, { t1_pearl_aqua: 40 }, 'nothing spent is not sent'],
    [{ t3_star_pink: 5e-10 }, {}, 'a residue of an ink not held goes'],
    [{ t1_pearl_aqua: NaN, t2_neon_cyan: -3 }, {}],
  ];
  for (const [spent, paid, why] of cases) assert.deepEqual(clampSpent(spent, bag), paid, why ?? JSON.stringify(spent));
});

test('new work ids are valid record ids, with or without UUIDs', () => {
  const uuid = { randomUUID: () => '123e4567-e89b-12d3-a456-426614174000' };
  assert.equal(newWorkId('fish', { crypto: uuid }), 'draw-123e4567-e89b-12d3-a456-426614174000');
  assert.equal(newWorkId('plant', { crypto: uuid }), 'plant-123e4567-e89b-12d3-a456-426614174000');
  const fallback = newWorkId('fish', { crypto: {}, now: () => 1_700_000_000_000, random: () => 0.5 });
  assert.match(fallback, /^draw-[a-z0-9]+-[a-z0-9]{10}$/);
  assert.ok(fallback.startsWith(`draw-${(1_700_000_000_000).toString(36)}-`));
  assert.match(newWorkId('plant', { crypto: null }), /^plant-[A-Za-z0-9_-]{1,72}$/);
});
