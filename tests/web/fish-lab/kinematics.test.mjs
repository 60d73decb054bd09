import assert from 'node:assert/strict';
import { test } from 'node:test';
import { arriveSpeed, damp, smooth01, smoothstep, spring, wrapAngle } from '../../../web/fish-lab/kinematics.js';
import { clamp, lerp } from '../../../web/lib/math.js';

const close = (a, b, eps = 1e-9) => assert.ok(Math.abs(a - b) <= eps, `${a} vs ${b}`);

test('spring: one long step equals many short ones', () => {
  const cases = [
    { value: 1, target: 0, v: 0, rate: 19 },
    { value: -0.3, target: 0.7, v: 2.5, rate: 10 },
    { value: 0.2, target: 0.2, v: -1, rate: 3 },
  ];
  for (const { value, target, v, rate } of cases) {
    const once = { v };
    const a = spring(once, 'v', value, target, rate, 0.1);
    const many = { v };
    let b = value;
    for (let i = 0; i < 10; i++) b = spring(many, 'v', b, target, rate, 0.01);
    close(a, b, 1e-12);
    close(once.v, many.v, 1e-10);
  }
});

test('spring: settles on the target without overshoot from rest, missing velocity counts as 0', () => {
  const state = {};
  let x = 1;
  let lowest = Infinity;
  for (let i = 0; i < 600; i++) {
    x = spring(state, 'vel', x, 0, 10, 1 / 60);
    lowest = Math.min(lowest, x);
  }
  close(x, 0, 1e-9);
  assert.ok(lowest >= 0, 'critically damped: no crossing');
  const huge = {};
  close(spring(huge, 'v', 5, 2, 8, 1e6), 2);
});

test('time-step guards: a step that is not a finite positive number changes nothing', () => {
  for (const dt of [0, -0.1, NaN, Infinity, -Infinity, undefined]) {
    const state = { v: 1.5 };
    assert.equal(spring(state, 'v', 0.4, 1, 10, dt), 0.4);
    assert.equal(state.v, 1.5);
    assert.equal(damp(0.4, 1, 10, dt), 0.4);
  }
});

test('damp approaches the target exponentially', () => {
  close(damp(0, 1, 2, 0.5), 1 - Math.exp(-1));
  close(damp(3, 3, 2, 0.5), 3);
  close(damp(10, -2, 1.6, 100), -2);
});

test('scalar helpers', () => {
  const wraps = [
    [0, 0],
    [Math.PI / 2, Math.PI / 2],
    [(3 * Math.PI) / 2, -Math.PI / 2],
    [(-5 * Math.PI) / 2, -Math.PI / 2],
    [7, 7 - 2 * Math.PI],
  ];
  for (const [a, want] of wraps) close(wrapAngle(a), want, 1e-12);
  close(Math.abs(wrapAngle(3 * Math.PI)), Math.PI, 1e-12);

  close(arriveSpeed(2, 1.55), Math.sqrt(6.2));
  assert.equal(arriveSpeed(-1, 1.25), 0);

  assert.deepEqual([clamp(-1, 0, 1), clamp(0.4, 0, 1), clamp(3, 0, 1)], [0, 0.4, 1]);
  assert.equal(lerp(0.38, 1, 0.5), 0.69);

  const steps = [
    [0.75, 1, 0.7, 0],
    [0.75, 1, 0.875, 0.5],
    [0.75, 1, 1.2, 1],
    [0.6, 1, 0.7, 0.15625],
  ];
  for (const [e0, e1, x, want] of steps) close(smoothstep(e0, e1, x), want);
  assert.deepEqual([smooth01(-2), smooth01(0.5), smooth01(4)], [0, 0.5, 1]);
});
