// Thumbnail sizes, and the bounded memory the thumbnails are kept in.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createBoundedMemory } from '../../../../web/lib/bounded-memory.js';
import { THUMB_LIMIT, thumbSize } from '../../../../web/fish-lab/ink-bottles-3d/thumbs.js';

test('at most 160 pictures; the oldest stored goes first; storing again makes a picture new', () => {
  const memory = createBoundedMemory(THUMB_LIMIT);
  assert.equal(THUMB_LIMIT, 160);
  for (let k = 0; k < 160; k++) memory.set(`k${k}`, k);
  memory.set('k0', 'again');
  memory.set('k160', 160);
  assert.equal(memory.size, 160);
  assert.equal(memory.get('k1'), undefined);
  assert.equal(memory.get('k0'), 'again');
  assert.equal(memory.get('k2'), 2);
  for (let k = 0; k < 1000; k++) memory.set(`more${k}`, k);
  assert.equal(memory.size, 160);
  memory.clear();
  assert.equal(memory.size, 0);
});

test('thumbnail sizes are clamped to 32-1024 and non-numbers give the default', () => {
  const cases = [
    [144, 144],
    [8, 32],
    [5000, 1024],
    [NaN, 144],
    ['64', 144],
    [99.6, 100],
  ];
  for (const [given, want] of cases) assert.equal(thumbSize(given), want, String(given));
});
