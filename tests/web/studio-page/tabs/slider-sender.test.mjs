import assert from 'node:assert/strict';
import { test } from 'node:test';
import { SLIDER_SETTLE_MS, createSliderSender } from '../../../../web/studio-page/tabs/slider-sender.js';
import { fakeTimers } from '../../../support/fake-timers.mjs';

function setUp() {
  const timers = fakeTimers();
  const sent = [];
  const sender = createSliderSender({ send: (key, value) => sent.push([key, value]), ...timers });
  return { timers, sent, sender };
}

test('a drag sends its last value once, 220 ms after the last movement', () => {
  const { timers, sent, sender } = setUp();
  for (const value of [0.4, 0.6, 0.8]) {
    sender.move('wave', value);
    timers.advance(SLIDER_SETTLE_MS - 20);
  }
  assert.deepEqual(sent, []);
  timers.advance(20);
  assert.deepEqual(sent, [['wave', 0.8]]);
  timers.advance(1000);
  assert.equal(sent.length, 1);
});

test('a release sends at once and only what is still unsent; sliders wait apart', () => {
  const { timers, sent, sender } = setUp();
  sender.move('wave', 1.2);
  sender.move('rays', 3);
  assert.equal(sender.isDragging('wave'), true);
  sender.release('wave');
  assert.deepEqual(sent, [['wave', 1.2]]);
  assert.equal(sender.isDragging('wave'), false);
  assert.equal(sender.isDragging('rays'), true);
  timers.advance(SLIDER_SETTLE_MS);
  assert.deepEqual(sent, [
    ['wave', 1.2],
    ['rays', 3],
  ]);
  sender.release('rays');
  assert.equal(sent.length, 2, 'the value had gone already');
});
