import assert from 'node:assert/strict';
import { test } from 'node:test';
import { pixelRatioFor, renderSizes } from '../../../web/aquarium/render-size.js';

test('pixel ratio: at most 2 and about 2.5 megapixels', () => {
  const rows = [
    // device ratio, width, height, expected
    [1, 800, 600, 1],
    [3, 320, 480, 2],
    [1.5, 1000, 1000, 1.5],
    [2, 1920, 1080, Math.sqrt(2_500_000 / (1920 * 1080))],
    [1, 3840, 2160, Math.sqrt(2_500_000 / (3840 * 2160))],
    [undefined, 100, 100, 1],
  ];
  for (const [dpr, w, h, expected] of rows) {
    const r = pixelRatioFor(dpr, w, h);
    assert.ok(Math.abs(r - expected) < 1e-9, `${dpr} ${w}x${h}: ${r}`);
    assert.ok(w * h * r * r <= 2_500_000 + 1);
  }
  // A smaller budget, as while the tank starts.
  for (const [dpr, w, h, pixels, expected] of [
    [1, 1920, 1080, 600_000, Math.sqrt(600_000 / (1920 * 1080))],
    [2, 400, 300, 600_000, 2],
    [1, 800, 600, 400_000, Math.sqrt(400_000 / 480_000)],
  ]) {
    const r = pixelRatioFor(dpr, w, h, pixels);
    assert.ok(Math.abs(r - expected) < 1e-9, `${dpr} ${w}x${h} in ${pixels}: ${r}`);
  }
});

test('targets: refraction 0.55 and mirrors 0.38 of the buffer, composer only when used', () => {
  const s = renderSizes(320, 480, 2, { composer: false, immersive: false });
  assert.deepEqual([s.bufferWidth, s.bufferHeight], [640, 960]);
  assert.deepEqual({ ...s.refraction }, { width: 352, height: 528 });
  assert.deepEqual({ ...s.mirror }, { width: 243, height: 364 });
  assert.deepEqual({ ...s.composer }, { width: 1, height: 1, pixelRatio: 1 });
  const large = renderSizes(1200, 700, 1, { composer: true, immersive: false });
  assert.deepEqual({ ...large.composer }, { width: 1200, height: 700, pixelRatio: 1 });
  const giant = renderSizes(1920, 1080, 1, { composer: false, immersive: true });
  assert.deepEqual({ ...giant.mirror }, { width: 1, height: 1 });
  const tiny = renderSizes(1, 1, 1, { composer: false, immersive: false });
  assert.deepEqual({ ...tiny.mirror }, { width: 1, height: 1 });
  assert.deepEqual({ ...tiny.refraction }, { width: 1, height: 1 });
});
