import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  TIERS,
  clearColor,
  immersiveWidth,
  isTier,
  orbitDistanceLimits,
  orbitOptics,
  sandScale,
  shadowBox,
  swimBounds,
  tankVolume,
  viewFor,
  visibility,
} from '../../../web/aquarium/tiers.js';

const close = (actual, expected, eps = 1e-3) => assert.ok(Math.abs(actual - expected) < eps, `${actual} is not ${expected}`);

describe('tier table and volume', () => {
  test('tiers and their shell scale, level and lamp', () => {
    const cases = [
      // tier, width, depth, height, level, lampY, lampZ
      ['mini', 4.6, 4.6, 8.74, 7.96, 8.832, -2.08],
      ['large', 7.6, 4.6, 6.8, (7.96 * 6.8) / 8.74, (8.74 + 0.75) * (6.8 / 8.74), 0],
      ['wallpaper', 17.8, 7.6, 6.6, (7.96 * 6.6) / 8.74, (8.74 + 0.75) * (6.6 / 8.74), 0],
    ];
    for (const [tier, w, d, h, level, lampY, lampZ] of cases) {
      assert.deepEqual({ ...TIERS[tier] }, { width: w, depth: d, height: h });
      const v = tankVolume(tier, 'orbit3d', 1.5);
      close(v.level, level);
      close(v.scale.x, w / 4.6);
      close(v.scale.y, h / 8.74);
      close(v.scale.z, d / 4.6);
      close(v.lampY, lampY);
      close(v.lampZ, lampZ);
      close(v.mirrorX, w / 2);
    }
  });

  test('only known tiers; immersive only for the giant tank', () => {
    assert.equal(isTier('mini'), true);
    assert.equal(isTier('giant'), false);
    assert.equal(isTier('toString'), false);
    assert.equal(viewFor('wallpaper', 'immersive'), 'immersive');
    assert.equal(viewFor('large', 'immersive'), 'orbit3d');
    assert.equal(viewFor('wallpaper', 'orbit3d'), 'orbit3d');
  });

  test('the immersive width fills wide screens and never falls below the giant tank', () => {
    close(immersiveWidth(1), 17.8);
    close(immersiveWidth(16 / 9), 18.914, 2e-3);
    const v = tankVolume('wallpaper', 'immersive', 16 / 9);
    close(v.width, 18.914, 2e-3);
    close(v.scale.x, 18.914 / 4.6, 1e-3);
    assert.equal(v.depth, 7.6);
  });

  test('visibility of the shell parts', () => {
    const rows = [
      // tier, view, base, rear, sides, open water, rail, tabletop, glass
      ['mini', 'orbit3d', true, true, true, false, true, false, true],
      ['large', 'orbit3d', true, true, false, false, false, true, true],
      ['wallpaper', 'orbit3d', true, false, false, false, false, true, true],
      ['wallpaper', 'immersive', false, false, false, true, false, false, false],
    ];
    for (const [tier, view, base, rear, sides, open, rail, table, glass] of rows) {
      const v = visibility(tier, view);
      assert.deepEqual(
        [v.base, v.rearPanel, v.sidePanels, v.openWater, v.lampRail, v.tabletop, v.glass, v.sandEdges],
        [base, rear, sides, open, rail, table, glass, view !== 'immersive'],
        `${tier} ${view}`,
      );
    }
    close(sandScale('immersive'), 1 / (1 - 0.03 / 4.6));
    assert.equal(sandScale('orbit3d'), 1);
  });

  test('clear colour, optics and shadow box', () => {
    assert.deepEqual({ ...clearColor('mini', 'orbit3d') }, { color: 0, alpha: 0 });
    assert.deepEqual({ ...clearColor('large', 'orbit3d') }, { color: 0x172c32, alpha: 1 });
    assert.deepEqual({ ...clearColor('wallpaper', 'immersive') }, { color: 0, alpha: 1 });
    assert.equal(orbitOptics('wallpaper', 'orbit3d'), 1);
    assert.equal(orbitOptics('wallpaper', 'immersive'), 0);
    assert.equal(orbitOptics('large', 'orbit3d'), 0);
    assert.equal(shadowBox(tankVolume('mini', 'orbit3d')).halfX, 6.8);
    close(shadowBox(tankVolume('wallpaper', 'orbit3d')).halfX, 8.9 + 2.5);
  });

  test('orbit distance limits', () => {
    const mini = orbitDistanceLimits(tankVolume('mini', 'orbit3d'), 'orbit3d');
    close(mini.min, Math.hypot(2.6, 8.74 * 0.54 + 0.32, 2.44) + 0.42);
    assert.equal(mini.max, 42);
    const giant = orbitDistanceLimits(tankVolume('wallpaper', 'orbit3d'), 'orbit3d');
    close(giant.min, Math.hypot(9.2, 6.6 * 0.54 + 0.32, 3.94) + 0.42);
    assert.deepEqual({ ...orbitDistanceLimits(tankVolume('wallpaper', 'immersive', 2), 'immersive') }, { min: 0.65, max: 90 });
  });
});

describe('swim bounds', () => {
  const peak = 0.5;
  test('mini and large keep 0.18 from the glass', () => {
    const b = swimBounds(tankVolume('mini', 'orbit3d'), 'mini', 'orbit3d', 1, peak);
    close(b.minX, -2.12);
    close(b.maxX, 2.12);
    close(b.minY, 0.58);
    close(b.maxY, 7.69);
    close(b.minZ, -2.12);
    close(b.maxZ, 2.12);
    const l = swimBounds(tankVolume('large', 'orbit3d'), 'large', 'orbit3d', 1, peak);
    close(l.maxX, 3.62);
    close(l.minY, Math.max(0.57, peak * (6.8 / 8.74) + 0.08));
  });

  test('the giant tank seen from outside keeps the fish well inside', () => {
    const v = tankVolume('wallpaper', 'orbit3d');
    const b = swimBounds(v, 'wallpaper', 'orbit3d', 16 / 9, peak);
    close(b.maxX, 8.9 - 2.1);
    close(b.minY, 1.18);
    close(b.maxY, v.level - 1.05);
    close(b.minZ, -3.8 + 2.1);
    close(b.maxZ, 3.8 - 2.1);
  });

  test("the immersive view keeps the fish in the camera's sight", () => {
    const v = tankVolume('wallpaper', 'immersive', 16 / 9);
    const b = swimBounds(v, 'wallpaper', 'immersive', 16 / 9, peak);
    close(b.maxX, 9 * Math.tan((19 * Math.PI) / 180) * (16 / 9) * 0.94);
    close(b.minZ, -3.8 + 0.65);
    close(b.maxZ, 1.15);
    close(b.maxY, v.level - 0.27);
    // A narrow screen: the side walls decide.
    const n = tankVolume('wallpaper', 'immersive', 8);
    close(swimBounds(n, 'wallpaper', 'immersive', 8, peak).maxX, Math.min(n.halfWidth - 0.7, 9 * Math.tan((19 * Math.PI) / 180) * 8 * 0.94));
  });

  test('a high sand peak lifts the floor of the swim box', () => {
    const b = swimBounds(tankVolume('mini', 'orbit3d'), 'mini', 'orbit3d', 1, 0.9);
    close(b.minY, 0.98);
  });
});
