import assert from 'node:assert/strict';
import { test } from 'node:test';
import { RESIZE_SETTLE_MS, createMaximizeControl } from '../../../../web/studio-page/window/maximize.js';

// A host whose answers the test releases one by one, in any order.
function heldHost() {
  const waiting = [];
  return {
    waiting,
    ask(name) {
      return new Promise((resolve, reject) => waiting.push({ name, resolve, reject }));
    },
    answer(name, value) {
      const at = waiting.findIndex((w) => w.name === name);
      const [call] = waiting.splice(at, 1);
      call.resolve(value);
    },
  };
}

function fakeTimers() {
  let now = 0;
  const timers = new Map();
  let next = 1;
  return {
    setTimer(fn, ms) {
      timers.set(next, { fn, at: now + ms });
      return next++;
    },
    clearTimer: (id) => timers.delete(id),
    advance(ms) {
      now += ms;
      for (const [id, t] of [...timers]) if (t.at <= now) timers.delete(id) && t.fn();
    },
  };
}

const flush = () => new Promise((r) => setImmediate(r));

function setUp() {
  const host = heldHost();
  const timers = fakeTimers();
  const shown = [];
  const failures = [];
  const control = createMaximizeControl({ ask: (n) => host.ask(n), show: (s) => shown.push(s), fail: (e) => failures.push(e), ...timers });
  return { host, timers, shown, failures, control };
}

test('the toggle answer sets the button; a refusal shows in the error line', async () => {
  const { host, shown, failures, control } = setUp();
  const done = control.toggle();
  await flush();
  host.answer('toggle_studio_maximize', true);
  await done;
  assert.deepEqual(shown, [true]);
  const refused = control.toggle();
  await flush();
  host.waiting.pop().reject('工作台不存在');
  await refused;
  assert.deepEqual(failures, ['工作台不存在']);
  assert.deepEqual(shown, [true]);
});

test('the state is asked once, 80 ms after the last resize', async () => {
  const { host, timers, shown, control } = setUp();
  control.windowResized();
  timers.advance(RESIZE_SETTLE_MS - 10);
  control.windowResized();
  timers.advance(RESIZE_SETTLE_MS - 10);
  assert.equal(host.waiting.length, 0);
  timers.advance(10);
  await flush();
  assert.deepEqual(
    host.waiting.map((w) => w.name),
    ['is_studio_maximized'],
  );
  host.answer('is_studio_maximized', true);
  await flush();
  assert.deepEqual(shown, [true]);
});

test('stale answers are dropped', async () => {
  const cases = [
    {
      name: 'an older question answering after a newer one',
      run: async ({ host, control }) => {
        control.query();
        control.query();
        await flush();
        const [older, newer] = host.waiting.splice(0, 2);
        newer.resolve(false);
        await flush();
        older.resolve(true);
      },
      want: [false],
    },
    {
      name: 'a question answering while a toggle runs',
      run: async ({ host, control }) => {
        control.query();
        const toggled = control.toggle();
        await flush();
        host.answer('is_studio_maximized', false);
        await flush();
        host.answer('toggle_studio_maximize', true);
        await toggled;
      },
      want: [true],
    },
    {
      name: 'a question asked before a toggle, answering after it',
      run: async ({ host, control }) => {
        control.query();
        const toggled = control.toggle();
        await flush();
        host.answer('toggle_studio_maximize', true);
        await toggled;
        host.answer('is_studio_maximized', false);
      },
      want: [true],
    },
    {
      name: 'the resize a toggle causes: the toggle still lands, the re-read corrects it',
      run: async ({ host, timers, control }) => {
        const toggled = control.toggle();
        control.windowResized();
        timers.advance(RESIZE_SETTLE_MS);
        await flush();
        host.answer('toggle_studio_maximize', true);
        await toggled;
        host.answer('is_studio_maximized', false); // asked during the toggle: dropped
        control.windowResized();
        timers.advance(RESIZE_SETTLE_MS);
        await flush();
        host.answer('is_studio_maximized', false); // the window manager refused
      },
      want: [true, false],
    },
  ];
  for (const { name, run, want } of cases) {
    const setup = setUp();
    await run(setup);
    await flush();
    assert.deepEqual(setup.shown, want, name);
  }
});
