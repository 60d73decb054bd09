// Where decor stands: the pose read from an item, the place on the sand at
// the tank's scale, and the scale changes that are taken.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { createPlacement, readPose } from '../../../web/decor-3d/placement.js';
import { SCALE_RANGE, SINK } from '../../../web/decor-3d/recipes.js';

const uniforms = (scale) => ({ tankScale: { value: scale } });

describe('placement', () => {
  test('a pose is read with defaults for what is unreadable and its scale clamped', () => {
    const cases = [
      [{}, null],
      [{ pose: null }, null],
      [{ pose: 'x' }, null],
      [{ pose: {} }, { x: 0, z: 0, yaw: 0, scale: 1 }],
      [{ pose: { x: 0.5, z: -0.25, yaw: 1, scale: 1.5 } }, { x: 0.5, z: -0.25, yaw: 1, scale: 1.5 }],
      [{ pose: { x: Number.NaN, z: Infinity, yaw: '2', scale: 99 } }, { x: 0, z: 0, yaw: 0, scale: SCALE_RANGE.max }],
      [{ pose: { scale: 0 } }, { x: 0, z: 0, yaw: 0, scale: SCALE_RANGE.min }],
    ];
    for (const [item, pose] of cases) assert.deepEqual(readPose(item), pose, JSON.stringify(item));
  });

  test('a piece stands on the sand, sunk a little, at the tank scale; a sand without height is taken as 0.25', () => {
    const placement = createPlacement(uniforms({ x: 2, y: 0.5, z: 1.5 }), (x, z) => (x > 0 ? 0.8 : Number.NaN));
    const cases = [
      [{ x: 1, z: 1 }, 'lava_rock', [2, 0.8 * 0.5 - SINK.other, 1.5]],
      [{ x: 1, z: -1 }, 'glass_diffuser', [2, 0.8 * 0.5 - SINK.glass_diffuser, -1.5]],
      [{ x: -1, z: 0 }, 'lava_rock', [-2, 0.25 * 0.5 - SINK.other, 0]],
    ];
    for (const [pose, kind, at] of cases) {
      const p = placement.worldPosition(pose, kind).toArray();
      at.forEach((v, i) => assert.ok(Math.abs(p[i] - v) < 1e-12, `${kind} ${JSON.stringify(pose)}: ${p}`));
    }
  });

  test('only a readable, positive and different tank scale is taken', () => {
    const placement = createPlacement(uniforms({ x: 1, y: 1, z: 1 }), () => 0);
    const cases = [
      [{ x: 1, y: 1, z: 1 }, false],
      [{ x: 2, y: 1 }, false],
      [{ x: 2, y: 0, z: 1 }, false],
      [{ x: -2, y: 1, z: 1 }, false],
      [{ x: 'a', y: 1, z: 1 }, false],
      [null, false],
      [{ x: 2, y: 1, z: 1.5 }, true],
      [{ x: 2, y: 1, z: 1.5 }, false],
    ];
    for (const [scale, taken] of cases) assert.equal(placement.setTankScale(scale), taken, JSON.stringify(scale));
    assert.deepEqual(placement.worldPosition({ x: 1, z: 1 }, 'lava_rock').toArray(), [2, -SINK.other, 1.5]);
  });
});
