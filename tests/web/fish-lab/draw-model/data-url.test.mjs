import assert from 'node:assert/strict';
import { test } from 'node:test';
import { FISH_IMAGE_LIMIT, PLANT_IMAGE_LIMIT, isPngDataUrl, pngDataUrlSize } from '../../../../web/fish-lab/draw-model.js';
import { pngUrl } from '../../../support/png-data-url.mjs';

test('art sizes against the limit of their use', () => {
  const cases = [
    ['fish 1024 x 720', pngUrl(1024, 720), FISH_IMAGE_LIMIT, true],
    ['fish 1025 x 720', pngUrl(1025, 720), FISH_IMAGE_LIMIT, false],
    ['fish 1024 x 721', pngUrl(1024, 721), FISH_IMAGE_LIMIT, false],
    ['fish 0 x 1', pngUrl(0, 1), FISH_IMAGE_LIMIT, false],
    ['plant 1024 x 1024', pngUrl(1024, 1024), PLANT_IMAGE_LIMIT, true],
    ['a width past 2^31 read unsigned', pngUrl(0x80000000, 1), PLANT_IMAGE_LIMIT, false],
  ];
  for (const [what, url, limit, accepted] of cases) assert.equal(isPngDataUrl(url, limit), accepted, what);
  assert.deepEqual(pngDataUrlSize(pngUrl(0x80000000, 3)), { width: 0x80000000, height: 3 });
});

test('the shape, the length and the chunks at both ends', () => {
  const good = pngUrl(4, 3);
  const bytes = Buffer.from(good.slice(22), 'base64');
  const urlOf = (buffer) => `data:image/png;base64,${buffer.toString('base64')}`;
  const broken = (at, value) => {
    const copy = Buffer.from(bytes);
    copy[at] = value;
    return urlOf(copy);
  };
  const longest = pngUrl(4, 3, { totalBytes: 299_983, padded: false });
  const tooLong = pngUrl(4, 3, { totalBytes: 299_984, padded: false });
  const cases = [
    ['a 45-byte header-only image', good, true],
    ['two padding characters', pngUrl(4, 3, { totalBytes: 58 }), true],
    ['the same without padding', pngUrl(4, 3, { totalBytes: 58, padded: false }), true],
    ['44 bytes', urlOf(Buffer.concat([bytes.subarray(0, 33), bytes.subarray(34)])), false],
    ['400,000 characters', longest, true],
    ['400,001 characters', tooLong, false],
    ['no IHDR at byte 12', broken(12, 0x69), false],
    ['no IEND 8 bytes before the end', broken(bytes.length - 7, 0), false],
    ['another signature', broken(1, 0x51), false],
    ['three padding characters', `${good}===`, false],
    ['a character outside base64', good.replace('AAAA', 'AA.A'), false],
    ['another image type', good.replace('image/png', 'image/gif'), false],
    ['a base64 length no encoder makes', `${good.replace(/=+$/, '')}AAAAA`, false],
    ['not a string', { toString: () => good }, false],
  ];
  assert.equal(longest.length, 400_000);
  assert.equal(tooLong.length, 400_001);
  for (const [what, url, accepted] of cases) assert.equal(isPngDataUrl(url, FISH_IMAGE_LIMIT), accepted, what);
});
