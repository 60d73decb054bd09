import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  MAX_H,
  MAX_W,
  dragFrame,
  flipFrame,
  frameAtPercent,
  frameFromFit,
  framePercent,
  hitFrame,
  scaleFrame,
  turnFrame,
  wheelFrame,
} from '../../../../web/fish-lab/draw-board/import-frame.js';

// 400 x 200 centred on the board: corners (280,220) .. (680,420).
const base = frameFromFit({ x: 280, y: 220, w: 400, h: 200 });
const near = (a, b, eps = 1e-6) => Math.abs(a - b) <= eps;

test('a press grabs the knob, a corner, the inside with its slack, or nothing', () => {
  const cases = [
    [{ x: 480, y: 184 }, 'rotate', 'the knob 36 px above the top edge'],
    [{ x: 480 + 15, y: 184 + 15 }, 'rotate', 'within the 22 px hit radius'],
    [{ x: 280, y: 220 }, 'nw'],
    [{ x: 690, y: 430 }, 'se', 'a corner is hit from outside the frame too'],
    [{ x: 280, y: 420 }, 'sw'],
    [{ x: 480, y: 320 }, 'move'],
    [{ x: 689, y: 320 }, 'move', 'the 10 px slack beside the right edge'],
    [{ x: 692, y: 320 }, null, 'beyond the slack'],
    [{ x: 480, y: 100 }, null, 'above the knob'],
  ];
  for (const [pt, grab, why] of cases) assert.equal(hitFrame(base, pt), grab, why ?? grab);
  // After a quarter turn the knob is on the right of the centre.
  const turned = turnFrame(base);
  assert.equal(hitFrame(turned, { x: 480 + 100 + 36, y: 320 }), 'rotate');
  assert.equal(hitFrame(turned, { x: 480, y: 184 }), 'move', 'the turned frame stands taller');
  assert.equal(hitFrame(turned, { x: 480, y: 100 }), null);
});

test('dragging moves, turns and resizes within the size bounds', () => {
  const moved = dragFrame(base, 'move', { x: 480, y: 320 }, { x: 530, y: 300 });
  assert.deepEqual([moved.cx, moved.cy, moved.w, moved.h], [530, 300, 400, 200]);
  const far = dragFrame(base, 'move', { x: 480, y: 320 }, { x: 5000, y: -5000 });
  assert.deepEqual([far.cx, far.cy], [960, 0], 'the centre stays on the board');

  const turned = dragFrame(base, 'rotate', { x: 480, y: 184 }, { x: 700, y: 320 });
  assert.ok(near(turned.angle, Math.PI / 2));

  const doubled = dragFrame(base, 'se', { x: 680, y: 420 }, { x: 880, y: 520 });
  assert.ok(near(doubled.w, 800) && near(doubled.h, 400), 'a corner scales with the distance from the centre');
  assert.deepEqual([doubled.cx, doubled.cy], [480, 320]);

  const tiny = dragFrame(base, 'nw', { x: 280, y: 220 }, { x: 480, y: 320 });
  assert.ok(near(Math.max(tiny.w, tiny.h), 24) && near(tiny.w / tiny.h, 2), 'never below 24 px, same proportions');

  const huge = scaleFrame(base, 100);
  assert.ok(huge.w <= MAX_W + 1e-9 && huge.h <= MAX_H + 1e-9);
  assert.ok(near(huge.w, MAX_W), 'the width meets 2.5 x the board first');

  // Shift: the opposite corner stays put and each side follows the pointer.
  const free = dragFrame(base, 'se', { x: 680, y: 420 }, { x: 730, y: 440 }, true);
  assert.ok(near(free.w, 450) && near(free.h, 220));
  assert.ok(near(free.cx - free.w / 2, 280) && near(free.cy - free.h / 2, 220));
  const flat = dragFrame(base, 'se', { x: 680, y: 420 }, { x: 100, y: 100 }, true);
  assert.deepEqual([flat.w, flat.h], [24, 24], 'a corner dragged past its anchor stops at the smallest size');
});

test('wheel notches, the size slider, flip and quarter turns', () => {
  assert.ok(near(wheelFrame(base, -100).w, 400 * 1.07));
  assert.ok(near(wheelFrame(base, 3).w, 400 / 1.07));
  assert.equal(wheelFrame(base, 0), base);
  assert.equal(wheelFrame(base, NaN), base);

  const cases = [
    [100, 400, 100],
    [50, 200, 50],
    [5, 60, 15],
    [900, 960, 240],
  ];
  for (const [percent, width, shown] of cases) {
    const sized = frameAtPercent(base, percent);
    assert.ok(near(sized.w, width), `${percent}%`);
    assert.equal(framePercent(sized), shown);
  }
  assert.equal(flipFrame(flipFrame(base)).flip, false);
  assert.equal(flipFrame(base).flip, true);
  const round = turnFrame(turnFrame(turnFrame(turnFrame(base))));
  assert.ok(near(Math.cos(round.angle), 1));
});
