// The camera's framing of a bottle, with the kinds that need more room.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { frameBottle } from '../../../../web/fish-lab/ink-bottles-3d/framing.js';

const TAN16 = Math.tan((16 * Math.PI) / 180);
const close = (a, b, what) => assert.ok(Math.abs(a - b) < 1e-9, `${what}: ${a} vs ${b}`);

test('span, distance, position and target follow the bottle box and the view', () => {
  const cases = [
    // box, aspect, kind, expected span
    [{ height: 1.2, width: 1, centreY: 0.6 }, 1, '1', 1.2],
    [{ height: 1.2, width: 2.4, centreY: 0.6 }, 1, '1', 2.4],
    [{ height: 1.2, width: 2.4, centreY: 0.6 }, 3, '1', 1.5], // aspect counted at most 1.6
    [{ height: 0.3, width: 0.3, centreY: 0.15 }, 1, '2', 0.8],
    [{ height: 1.2, width: 1, centreY: 0.6 }, 1, 'soulflame', 2.0],
    [{ height: 1.2, width: 1, centreY: 0.6 }, 1, 'bubble', 1.63],
    [{ height: 1.2, width: 1, centreY: 0.6 }, 1, 'prism', 2.1],
    [{ height: 1.2, width: 1, centreY: 0.6 }, 0.5, 'prism', 3.92],
    [{ height: 1.2, width: 1, centreY: 0.6 }, NaN, '1', 1.2],
  ];
  for (const [box, aspect, kind, span] of cases) {
    const view = frameBottle(box, aspect, kind);
    const d = (0.63 * span) / TAN16;
    close(view.distance, d, `${kind} ${aspect}`);
    assert.equal(view.fov, 32);
    close(view.position[0], 0.1 * d, 'x');
    close(view.position[1], box.centreY + 0.105 * d, 'y');
    close(view.position[2], d, 'z');
    assert.deepEqual(view.target, [0, box.centreY - 0.035, 0]);
  }
});
