import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createInkBoardPreview } from '../../../../web/fish-lab/ink-board-preview.js';

const GOLD = 127;
const PEARL = 101;

// A 2d context that accepts every call and records the overlay's clears and copies.
function fakeContext(log) {
  const gradient = { addColorStop() {} };
  return new Proxy(
    {},
    {
      get(target, name) {
        if (name in target) return target[name];
        if (name === 'createImageData') return (w, h) => ({ width: w, height: h, data: new Uint8ClampedArray(w * h * 4) });
        if (name.startsWith?.('create')) return () => gradient;
        return (...args) => log?.push([name, ...args]);
      },
      set(target, name, value) {
        target[name] = value;
        return true;
      },
    },
  );
}

function fakeEnv() {
  const state = { now: 0, frames: new Map(), nextId: 1, timers: new Map(), allocated: 0, overlayLog: [] };
  const canvas = () => {
    state.allocated += 1;
    return { getContext: () => fakeContext(null) };
  };
  const env = {
    now: () => state.now,
    requestFrame: (fn) => {
      const id = state.nextId++;
      state.frames.set(id, fn);
      return id;
    },
    cancelFrame: (id) => state.frames.delete(id),
    setTimer: (fn, ms) => {
      const id = state.nextId++;
      state.timers.set(id, { fn, at: state.now + ms });
      return id;
    },
    clearTimer: (id) => state.timers.delete(id),
    pageVisible: () => true,
    shown: () => true,
    createCanvas: canvas,
  };
  const overlay = { getContext: () => fakeContext(state.overlayLog) };
  // Advances the clock, running due timers and one round of frames.
  state.advance = (ms) => {
    state.now += ms;
    for (const [id, timer] of [...state.timers]) {
      if (timer.at <= state.now) {
        state.timers.delete(id);
        timer.fn();
      }
    }
    const due = [...state.frames];
    state.frames.clear();
    for (const [, fn] of due) fn();
  };
  state.copies = () => state.overlayLog.filter(([name]) => name === 'drawImage').length;
  return { env, overlay, state };
}

function grid(paint) {
  const ids = new Uint16Array(480 * 320);
  paint((x, y, index) => {
    ids[y * 480 + x] = index;
  });
  return ids;
}

const patch = (index) =>
  grid((set) => {
    for (let y = 40; y < 80; y++) for (let x = 40; x < 100; x++) set(x, y, index);
  });

test('a painted ink animates; erasing it stops the frames and empties the overlay', () => {
  const { env, overlay, state } = fakeEnv();
  const preview = createInkBoardPreview(overlay, env);
  preview.updateFromGrid(patch(GOLD), 480, 320);
  assert.equal(state.frames.size, 1);
  state.advance(60);
  assert.equal(state.copies(), 1, 'one box copied onto the overlay');
  assert.equal(state.frames.size, 1, 'the loop keeps running');
  state.advance(200);
  preview.updateFromGrid(new Uint16Array(480 * 320), 480, 320);
  assert.equal(state.frames.size, 0, 'no frame is waiting');
  const last = state.overlayLog.at(-1);
  assert.deepEqual(last, ['clearRect', 0, 0, 240, 160]);
  const copies = state.copies();
  state.advance(500);
  assert.equal(state.copies(), copies, 'nothing drawn after the erase');
});

test('one ink cell, a free colour or an unknown index never starts the animation', () => {
  const drawings = {
    'one cell': grid((set) => set(0, 0, GOLD)),
    'free colour': grid((set) => {
      for (let x = 0; x < 480; x++) set(x, 10, 3);
    }),
    'unknown index': patch(4000),
  };
  for (const [name, ids] of Object.entries(drawings)) {
    const { env, overlay, state } = fakeEnv();
    createInkBoardPreview(overlay, env).updateFromGrid(ids, 480, 320);
    state.advance(100);
    assert.equal(state.frames.size, 0, name);
    assert.equal(state.copies(), 0, name);
  }
});

test('rebuilds wait 130 ms and run the newest request', () => {
  const { env, overlay, state } = fakeEnv();
  const preview = createInkBoardPreview(overlay, env);
  preview.updateFromGrid(patch(GOLD), 480, 320); // runs at once
  state.advance(10);
  preview.updateFromGrid(new Uint16Array(480 * 320), 480, 320); // waits
  preview.updateFromGrid(patch(PEARL), 480, 320); // replaces the waiting one
  assert.equal(state.timers.size, 1);
  state.advance(100); // 110 ms: still waiting, gold still animating
  assert.equal(state.timers.size, 1);
  state.advance(25);
  assert.equal(state.timers.size, 0);
  assert.equal(state.frames.size, 1, 'pearl is active, the empty request was dropped');
});

test('frames are drawn at most every 50 ms and only while the overlay can be seen', () => {
  const { env, overlay, state } = fakeEnv();
  let shown = true;
  env.shown = () => shown;
  const preview = createInkBoardPreview(overlay, env);
  preview.updateFromGrid(patch(GOLD), 480, 320);
  state.advance(16);
  state.advance(16);
  state.advance(16);
  assert.equal(state.copies(), 1);
  state.advance(40);
  assert.equal(state.copies(), 2);
  shown = false;
  state.advance(60);
  state.advance(60);
  assert.equal(state.copies(), 2);
  preview.dispose();
  assert.equal(state.frames.size, 0);
});

test('canvases are made once: masks per ink index, reused across rebuilds', () => {
  const { env, overlay, state } = fakeEnv();
  const preview = createInkBoardPreview(overlay, env);
  const both = grid((set) => {
    for (let y = 0; y < 40; y++) for (let x = 0; x < 60; x++) set(x, y, y < 20 ? GOLD : PEARL);
  });
  preview.updateFromGrid(both, 480, 320);
  const afterFirst = state.allocated; // scratch + gold fill/rim + pearl fill (tier 1: no rim)
  assert.equal(afterFirst, 4);
  for (let i = 0; i < 5; i++) {
    state.advance(200);
    preview.updateFromGrid(i % 2 ? both : patch(GOLD), 480, 320);
  }
  assert.equal(state.allocated, afterFirst);
});

test('an ink map image feeds the same overlay', () => {
  const { env, overlay, state } = fakeEnv();
  const preview = createInkBoardPreview(overlay, env);
  const rgba = new Uint8ClampedArray(480 * 320 * 4);
  for (let i = 0; i < 480 * 40; i++) rgba.set([GOLD, 255, 0, 255], i * 4);
  preview.updateFromRgba(rgba, 480, 320);
  assert.equal(state.frames.size, 1);
  preview.clear();
  assert.equal(state.frames.size, 0);
});
