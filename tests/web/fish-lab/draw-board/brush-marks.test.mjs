// The marks of a freehand stroke: curve steps, dab spacing carried across
// steps, and the crayon's dots, which must repeat exactly.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  airbrushDab,
  crayonDots,
  createCurveWalker,
  curveSteps,
  dabPositions,
  dabSpacing,
  drawsAsLine,
} from '../../../../web/fish-lab/draw-board/brush-marks.js';

const frac = (x) => x - Math.floor(x);

describe('crayon dots', () => {
  test('the same dab gives the same dots, another step other dots', () => {
    assert.deepEqual(crayonDots(100.5, 40.25, 3, 10, 1), crayonDots(100.5, 40.25, 3, 10, 1));
    assert.notDeepEqual(crayonDots(100.5, 40.25, 3, 10, 1), crayonDots(100.5, 40.25, 4, 10, 1));
  });

  test('count, sizes, opacities and places follow the hash', () => {
    const table = [
      { radius: 1, count: 5, spread: 1.5 },
      { radius: 10, count: 15, spread: 10.5 },
      { radius: 28, count: 42, spread: 29.4 },
    ];
    for (const { radius, count, spread } of table) {
      const dots = crayonDots(50, 60, 7, radius, 0.5);
      assert.equal(dots.length, count, `radius ${radius}`);
      dots.forEach((dot, k) => {
        assert.equal(dot.r, Math.max(0.8, radius * (0.14 + 0.16 * ((k % 3) / 2))));
        assert.ok(Math.abs(dot.alpha - (0.4 + 0.45 * ((k % 4) / 3)) * 0.5) < 1e-12);
        const s = Math.sin(50 * 12.9898 + 60 * 78.233 + 7 * 37.719 + k * 19.13) * 43758.5453;
        const distance = Math.hypot(dot.x - 50, dot.y - 60);
        assert.ok(Math.abs(distance - Math.sqrt(frac(1.37 * s)) * spread) < 1e-9);
        assert.ok(distance <= spread + 1e-9);
      });
    }
  });
});

describe('dabs and lines', () => {
  test('round at full opacity is a line, anything else dabs', () => {
    assert.equal(drawsAsLine('round', 1), true);
    assert.equal(drawsAsLine('round', 0.7), false);
    assert.equal(drawsAsLine('airbrush', 1), false);
    assert.equal(drawsAsLine('crayon', 1), false);
  });

  test('spacing and the airbrush gradient', () => {
    assert.equal(dabSpacing('round', 10), 3.5);
    assert.equal(dabSpacing('crayon', 10), 4.2);
    assert.equal(dabSpacing('airbrush', 1), 1);
    assert.deepEqual(airbrushDab(10, 0.5), {
      radius: 16.5,
      stops: [
        [0, 0.12],
        [0.55, 0.04],
        [1, 0],
      ],
    });
    assert.equal(airbrushDab(0.5, 1).radius, 2);
  });

  test('dabs keep their spacing across short segments', () => {
    let carried = 0;
    const placed = [];
    for (let x = 0; x < 20; x += 1) {
      const step = dabPositions({ x, y: 0 }, { x: x + 1, y: 0 }, 3, carried);
      placed.push(...step.points.map((p) => p.x));
      carried = step.carried;
    }
    assert.deepEqual(placed, [3, 6, 9, 12, 15, 18]);
  });
});

describe('curves through the midpoints', () => {
  test('steps per piece grow with length up to 12', () => {
    assert.deepEqual([0, 2, 3, 4, 30, 36, 37, 500].map(curveSteps), [1, 1, 1, 2, 10, 12, 12, 12]);
  });

  test('a walk starts at the first point and ends at the last', () => {
    const walker = createCurveWalker();
    const points = [
      { x: 0, y: 0 },
      { x: 30, y: 0 },
      { x: 30, y: 30 },
    ];
    const steps = points.flatMap((p) => walker.push(p)).concat(walker.finish());
    assert.deepEqual(steps[0], { x: 0, y: 0 });
    assert.deepEqual(steps.at(-1), { x: 30, y: 30 });
    // The second piece runs from the midpoint (15, 0) to the midpoint (30, 15) around (30, 0).
    assert.ok(steps.some((p) => Math.abs(p.x - 15) < 1e-9 && p.y === 0));
    assert.ok(steps.some((p) => Math.abs(p.x - 30) < 1e-9 && Math.abs(p.y - 15) < 1e-9));
    for (const p of steps) assert.ok(p.x >= 0 && p.x <= 30 && p.y >= 0 && p.y <= 30);
  });
});
