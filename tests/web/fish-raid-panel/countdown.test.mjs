import assert from 'node:assert/strict';
import { test } from 'node:test';
import { formatCountdown, remainingUntil } from '../../../web/fish-raid-panel/countdown.js';

test('the countdown shows whole seconds rounded up as m:ss; what is not a finite time reads 0:00', () => {
  const cases = [
    // ms left, shown
    [0, '0:00'],
    [1, '0:01'],
    [999, '0:01'],
    [1000, '0:01'],
    [59999, '1:00'],
    [60000, '1:00'],
    [61001, '1:02'],
    [900000, '15:00'],
    [-4000, '0:00'],
    [Number.NaN, '0:00'],
    [Number.POSITIVE_INFINITY, '0:00'],
    [undefined, '0:00'],
    [null, '0:00'],
    ['61001', '0:00'],
  ];
  for (const [ms, shown] of cases) assert.equal(formatCountdown(ms), shown, String(ms));
});

test('the time left runs to the raid end and stops at 0; without a finite end nothing is left', () => {
  const now = 1_700_000_000_000;
  const cases = [
    // endsAt, left
    [now + 61001, 61001],
    [now, 0],
    [now - 5000, 0],
    [undefined, 0],
    [null, 0],
    [Number.NaN, 0],
    [String(now + 1000), 0],
  ];
  for (const [endsAt, left] of cases) assert.equal(remainingUntil(endsAt, now), left, String(endsAt));
});
