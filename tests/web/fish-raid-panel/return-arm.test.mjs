import assert from 'node:assert/strict';
import { test } from 'node:test';
import { fakeTimers } from '../../support/fake-timers.mjs';
import { RETURN_ARM_MS, pressReturn } from '../../../web/fish-raid-panel/return-arm.js';

const LABEL = '🎁 归还给好友';
const CONFIRM = '确认归还？（再点一次）';
const fakeButton = () => ({ dataset: {}, textContent: LABEL, isConnected: true });

test('the first press arms, the second returns; left alone the button falls back and needs two presses again', () => {
  const timers = fakeTimers();
  const button = fakeButton();
  const press = () => pressReturn(button, { confirmText: CONFIRM, label: () => LABEL, setTimer: timers.setTimer });
  assert.equal(press(), false);
  assert.equal(button.textContent, CONFIRM);
  timers.advance(RETURN_ARM_MS - 1);
  assert.equal(button.textContent, CONFIRM, 'still armed just before the lapse');
  timers.advance(1);
  assert.equal(button.textContent, LABEL);
  assert.equal(press(), false, 'armed again, not returned');
  assert.equal(press(), true);
});

test('an earlier arming that lapses leaves a later one armed; a button gone from the page is left alone', () => {
  const timers = fakeTimers();
  const button = fakeButton();
  const press = () => pressReturn(button, { confirmText: CONFIRM, label: () => LABEL, setTimer: timers.setTimer });
  press();
  timers.advance(1000);
  assert.equal(press(), true, 'confirmed after a second');
  timers.advance(1000);
  press();
  timers.advance(RETURN_ARM_MS - 2000);
  assert.equal(button.textContent, CONFIRM, "the first arming's lapse does not touch the second");
  assert.equal(press(), true);

  const gone = fakeButton();
  pressReturn(gone, { confirmText: CONFIRM, label: () => LABEL, setTimer: timers.setTimer });
  gone.isConnected = false;
  timers.advance(RETURN_ARM_MS);
  assert.equal(gone.textContent, CONFIRM);
});
