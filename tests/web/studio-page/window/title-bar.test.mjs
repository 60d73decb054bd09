import assert from 'node:assert/strict';
import { test } from 'node:test';
import { dragTracker } from '../../../../web/studio-page/window/title-bar.js';

const bar = { closest: () => null };
const button = { closest: () => ({}) };
const press = (x, y, target = bar, button_ = 0) => ({ clientX: x, clientY: y, target, button: button_ });
const move = (x, y, buttons = 1) => ({ clientX: x, clientY: y, buttons });

test('a press on the bar starts one drag after 4 px, never from a control', () => {
  const cases = [
    ['3 px is a click', [press(10, 10), move(13, 10)], 0],
    ['4 px drags', [press(10, 10), move(14, 10)], 1],
    ['diagonal 3,3 drags', [press(10, 10), move(13, 13)], 1],
    ['one drag per press', [press(10, 10), move(20, 10), move(40, 10)], 1],
    ['from a button', [press(10, 10, button), move(40, 10)], 0],
    ['the secondary button', [press(10, 10, bar, 2), move(40, 10)], 0],
    ['released before moving', [press(10, 10), 'up', move(40, 10)], 0],
    ['moved with no button held', [press(10, 10), move(40, 10, 0), move(60, 10)], 0],
  ];
  for (const [name, steps, want] of cases) {
    let drags = 0;
    const drag = dragTracker(() => drags++);
    for (const step of steps) {
      if (step === 'up') drag.up();
      else if ('target' in step) drag.down(step);
      else drag.move(step);
    }
    assert.equal(drags, want, name);
  }
});
