import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { MINI_CAT_CORNER, catCornerPose, frameView, framingKind, sphericalOffset, transitionFactor } from '../../../web/aquarium/framing.js';
import { orbitDistanceLimits, tankVolume } from '../../../web/aquarium/tiers.js';

const close = (actual, expected, eps = 1e-3) => assert.ok(Math.abs(actual - expected) < eps, `${actual} is not ${expected}`);
const DEG = Math.PI / 180;

// Screen fraction of a world point seen from a goal: [x, y] relative to the
// half extents of the view at that depth.
function screenFraction(goal, aspect, p) {
  const sub = (a, b) => a.map((v, i) => v - b[i]);
  const dot = (a, b) => a.reduce((s, v, i) => s + v * b[i], 0);
  const norm = (a) => a.map((v) => v / Math.hypot(...a));
  const f = norm(sub(goal.target, goal.position));
  const r = norm([f[1] * 0 - f[2] * 1, f[2] * 0 - f[0] * 0, f[0] * 1 - f[1] * 0]);
  const u = [r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2], r[0] * f[1] - r[1] * f[0]];
  const v = sub(p, goal.position);
  const depth = dot(v, f);
  const t = Math.tan((goal.fov * DEG) / 2);
  return [Math.abs(dot(v, r)) / (depth * t * aspect), Math.abs(dot(v, u)) / (depth * t)];
}

function corners(volume, mx, y0, my) {
  const out = [];
  for (const sx of [-1, 1])
    for (const y of [y0, volume.height + my]) for (const sz of [-1, 1]) out.push([sx * (volume.halfWidth + mx), y, sz * (volume.halfDepth + 0.22)]);
  return out;
}

describe('framing', () => {
  test('which framing each tier and view gets', () => {
    assert.equal(framingKind('wallpaper', 'immersive'), 'wallpaper');
    assert.equal(framingKind('large', 'orbit3d'), 'wide');
    assert.equal(framingKind('mini', 'orbit3d'), 'mini');
    assert.equal(framingKind('wallpaper', 'orbit3d'), 'orbit3d');
  });

  const rows = [
    // kind, tier, margins x/y, bottom, fill x/y, aspect
    ['mini', 'mini', 0.1, 0.14, -0.05, 0.97, 0.96, 320 / 480],
    ['mini', 'mini', 0.1, 0.14, -0.05, 0.97, 0.96, 2],
    ['wide', 'large', 0.18, 0.72, -0.55, 0.92, 0.88, 16 / 10],
  ];
  for (const [kind, tier, mx, my, y0, fx, fy, aspect] of rows) {
    test(`${kind} at aspect ${aspect.toFixed(2)} fits the tank exactly to its fill`, () => {
      const volume = tankVolume(tier, 'orbit3d');
      const goal = frameView(kind, volume, aspect, 0);
      assert.equal(goal.fov, 25);
      close(goal.target[1], 0.5 * volume.height);
      let most = 0;
      for (const p of corners(volume, mx, y0, my)) {
        const [x, y] = screenFraction(goal, aspect, p);
        assert.ok(x <= fx + 1e-6 && y <= fy + 1e-6, `corner ${p} outside`);
        most = Math.max(most, x / fx, y / fy);
      }
      close(most, 1, 1e-6);
      close(goal.orbitMax, Math.max(36, 1.65 * goal.distance));
      close(goal.far, Math.max(95, goal.orbitMax + 30));
    });
  }

  test('the giant tank outside is seen from above and to the right, 8 % further away', () => {
    const volume = tankVolume('wallpaper', 'orbit3d');
    const aspect = 16 / 9;
    const goal = frameView('orbit3d', volume, aspect, 0);
    assert.equal(goal.fov, 34);
    close(goal.target[1], 0.46 * 6.6);
    const dir = goal.position.map((v, i) => v - goal.target[i]);
    const len = Math.hypot(...dir);
    const off = [5, 7.5, 22];
    const olen = Math.hypot(...off);
    dir.forEach((v, i) => close(v / len, off[i] / olen, 1e-9));
    let most = 0;
    for (const p of corners(volume, 0.65, -0.55, 1.08)) {
      const [x, y] = screenFraction(goal, aspect, p);
      most = Math.max(most, x / 0.78, y / 0.76);
    }
    assert.ok(most < 1 && most > 0.85, `fill ${most}`);
  });

  test('the minimum orbit distance is respected', () => {
    const volume = tankVolume('mini', 'orbit3d');
    const goal = frameView('mini', volume, 1, 1000);
    close(goal.distance, 1000);
    close(goal.orbitMax, 1650);
    assert.ok(orbitDistanceLimits(volume, 'orbit3d').min < frameView('mini', volume, 1, 0).distance);
  });

  test('immersive: 38 degrees, eye at z 8.8, looking 5.5 degrees down', () => {
    const volume = tankVolume('wallpaper', 'immersive', 16 / 9);
    const goal = frameView('wallpaper', volume, 16 / 9);
    const y = volume.level - 0.03 - (8.8 + 3.8) * Math.tan(13.5 * DEG);
    assert.equal(goal.fov, 38);
    assert.deepEqual(
      goal.position.map((v) => +v.toFixed(6)),
      [0, +y.toFixed(6), 8.8],
    );
    close(goal.target[1], y - 8.8 * Math.tan(5.5 * DEG), 1e-9);
    close(Math.atan2(goal.position[1] - goal.target[1], 8.8), 5.5 * DEG, 1e-9);
  });

  test('the cat corner pose', () => {
    assert.deepEqual([MINI_CAT_CORNER.azimuth, MINI_CAT_CORNER.elevation, MINI_CAT_CORNER.distance, MINI_CAT_CORNER.fov], [0.26, 0.1, 24, 25]);
    const pose = catCornerPose();
    assert.deepEqual(pose.target, [0.05, 4.42, 0]);
    close(pose.position[0], 0.05 + 24 * Math.cos(0.1) * Math.sin(0.26), 1e-9);
    close(pose.position[1], 4.42 + 24 * Math.sin(0.1), 1e-9);
    close(pose.position[2], 24 * Math.cos(0.1) * Math.cos(0.26), 1e-9);
    close(Math.hypot(...pose.position.map((v, i) => v - pose.target[i])), 24, 1e-9);
    assert.deepEqual(
      sphericalOffset(2, Math.PI / 2, 0).map((v) => +v.toFixed(9)),
      [0, 0, 2],
    );
  });

  test('transition factor', () => {
    assert.equal(transitionFactor(0), 0);
    close(transitionFactor(1 / 60), 1 - Math.exp(-8 / 60), 1e-12);
  });
});
