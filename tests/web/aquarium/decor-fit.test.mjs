// The giant tank's fit of oversized decor: shown copies shrink to fit the
// glass and the water and shift back inside; stored poses are never touched.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import * as THREE from 'three';
import { fitPass } from '../../../web/aquarium/decor-fit.js';
import { tankVolume } from '../../../web/aquarium/tiers.js';

const giant = tankVolume('wallpaper', 'orbit3d');
const box = (min, max) => new THREE.Box3(new THREE.Vector3(...min), new THREE.Vector3(...max));
const item = (id, x, z, scale) => Object.freeze({ id, kind: 'seiryu_rock_s', pose: Object.freeze({ x, z, yaw: 0, scale }) });

test('fit passes: nothing to do, too tall, past the side glass, past the back glass', () => {
  const sx = giant.scale.x;
  const sz = giant.scale.z;
  const level = giant.level;
  const rows = [
    // name, item, measured box, expected scale, expected x, expected z (null: unchanged → no new pass)
    ['fits', item(1, 0, 0, 1), box([-0.5, 0.4, -0.5], [0.5, 2, 0.5]), null],
    ['too tall', item(2, 0, 0, 2), box([-0.5, 0.4, -0.5], [0.5, 0.4 + 2 * (level - 0.32 - 0.4), 0.5]), [1, 0, 0]],
    ['past the side', item(3, 2.2, 0, 1), box([2.2 * sx - 0.5, 0.4, -0.5], [2.2 * sx + 0.5, 2, 0.5]), [1, (giant.halfWidth - 0.18 - 0.5) / sx, 0]],
    ['past the back', item(4, 0, -2.2, 1), box([-0.5, 0.4, -2.2 * sz - 0.6], [0.5, 2, -2.2 * sz + 0.6]), [1, 0, (-(giant.halfDepth - 0.2) + 0.6) / sz]],
  ];
  for (const [name, it, measured, want] of rows) {
    const next = fitPass([it], [it], new Map([[it.id, measured]]), giant);
    if (want === null) {
      assert.equal(next, null, name);
      continue;
    }
    const [scale, x, z] = want;
    const p = next[0].pose;
    assert.ok(Math.abs(p.scale - scale) < 1e-9, `${name}: scale ${p.scale}`);
    assert.ok(Math.abs(p.x - x) < 1e-9 && Math.abs(p.z - z) < 1e-9, `${name}: at ${p.x}, ${p.z}`);
    assert.equal(it.pose.scale, it === rows[1][1] ? 2 : 1, `${name}: the stored pose stays`);
    // The box measured for the fitted copy gives the same fit: the passes stop.
    const k = p.scale / it.pose.scale;
    const c = new THREE.Vector3(p.x * sx, measured.min.y, p.z * sz);
    const o = new THREE.Vector3(it.pose.x * sx, measured.min.y, it.pose.z * sz);
    const refit = measured.clone();
    refit.min.sub(o).multiplyScalar(k).add(c);
    refit.max.sub(o).multiplyScalar(k).add(c);
    refit.min.y = measured.min.y;
    refit.max.y = measured.min.y + (measured.max.y - measured.min.y) * k;
    assert.equal(fitPass([it], next, new Map([[it.id, refit]]), giant), null, `${name}: a second pass changes nothing`);
  }
});

test('a copy is never shown below 0.35; unmeasured items stay as they are', () => {
  const huge = item(5, 0, 0, 1);
  const next = fitPass([huge], [huge], new Map([[5, box([-40, 0.4, -1], [40, 2, 1])]]), giant);
  assert.equal(next[0].pose.scale, 0.35);
  const loading = item(6, 0, 0, 1);
  assert.equal(fitPass([loading], [loading], new Map([[6, new THREE.Box3()]]), giant), null);
  assert.equal(fitPass([loading], [loading], new Map(), giant), null);
});
