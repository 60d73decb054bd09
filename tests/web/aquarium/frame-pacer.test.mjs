import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { createFramePacer, mirrorsFor, redrawShadows } from '../../../web/aquarium/frame-pacer.js';

// Animation frames every `interval` ms for `span` ms; returns the times drawn.
function run(pacer, start, span, interval) {
  const drawn = [];
  for (let t = start + interval; t <= start + span; t += interval) {
    if (pacer.tick(t) !== null) drawn.push(t);
  }
  return drawn;
}

describe('frame pacer', () => {
  test('budget 60 draws every animation frame with the capped step', () => {
    const p = createFramePacer(60, 0);
    assert.equal(run(p, 0, 1000, 1000 / 60).length, 60);
    assert.equal(p.tick(1000 + 500), 0.055);
    assert.equal(p.tick(1500), 0);
  });

  test('budget 30 keeps to 30 frames a second on a 60 Hz and a 144 Hz display, never closer than 16.7 ms', () => {
    for (const hz of [60, 144]) {
      const p = createFramePacer(30, 0);
      const drawn = run(p, 0, 2000, 1000 / hz);
      assert.ok(drawn.length >= 58 && drawn.length <= 61, `${hz} Hz drew ${drawn.length}`);
      // The schedule holds the average; a frame drawn late pulls the next one closer, but never under 16.7 ms.
      for (let k = 1; k < drawn.length; k++) assert.ok(drawn[k] - drawn[k - 1] >= 1000 / 60 - 1e-9, `${hz} Hz gap ${drawn[k] - drawn[k - 1]}`);
    }
  });

  test('budget 30 after a late frame waits at least 16.7 ms, not a whole period from the old schedule', () => {
    const p = createFramePacer(30, 0);
    assert.notEqual(p.tick(1), null); // next at 33.3
    assert.notEqual(p.tick(100), null); // late: next = max(66.7, 116.7)
    assert.equal(p.tick(110), null);
    assert.equal(p.tick(116), null);
    assert.notEqual(p.tick(116.3), null); // within the 0.5 ms slack
  });

  test('budget 0 draws nothing until the budget rises; the clock restarts then', () => {
    const p = createFramePacer(60, 0);
    assert.equal(p.setBudget(0, 10), true);
    assert.equal(p.running, false);
    assert.equal(run(p, 10, 1000, 16).length, 0);
    assert.equal(p.setBudget(60, 5000), true);
    assert.equal(p.tick(5016), 0.016);
  });

  test('only 0, 30 and 60, and only a change, are accepted', () => {
    const p = createFramePacer(60, 0);
    for (const fps of [60, 45, 120, '30', null, -1]) assert.equal(p.setBudget(fps, 0), false, String(fps));
    assert.equal(p.budget, 60);
    assert.equal(p.setBudget(30, 0), true);
    assert.equal(p.budget, 30);
  });

  test('reset keeps a pause from becoming one long step', () => {
    const p = createFramePacer(60, 0);
    p.tick(16);
    p.reset(90000);
    assert.equal(p.tick(90010), 0.01);
  });
});

describe('frame chores', () => {
  test('shadows on the first four frames and every 30th', () => {
    const drawn = [];
    for (let f = 0; f < 100; f++) if (redrawShadows(f)) drawn.push(f);
    assert.deepEqual(drawn, [0, 1, 2, 3, 30, 60, 90]);
  });

  test('mirrors: both on frames 0 and 1, then one on even frames, alternating', () => {
    assert.deepEqual(
      [0, 1, 2, 3, 4, 5, 6, 7, 8].map((f) => mirrorsFor(f, false)),
      [[0, 1], [0, 1], [1], [], [0], [], [1], [], [0]],
    );
    assert.deepEqual(mirrorsFor(0, true), []);
    assert.deepEqual(mirrorsFor(6, true), []);
  });
});
