import assert from 'node:assert/strict';
import { test } from 'node:test';
import { fakeTimers } from '../../support/fake-timers.mjs';
import { TRIAL_DISPATCH_MS, startTrialDispatch, trialIntruder } from '../../../web/fish-raid-panel/trial.js';

test('the trial dispatch sends the cat away for five seconds, then clears it with the outcome and lands a highlighted trophy', () => {
  const timers = fakeTimers();
  const start = 1_700_000_000_000;
  let clock = start;
  const told = [];
  const mirror = { mirror: (raid) => told.push(['mirror', raid]), clear: (report) => told.push(['clear', report]) };
  const landed = [];
  const raid = startTrialDispatch({
    mirror,
    now: () => clock,
    setTimer: timers.setTimer,
    report: (defender, fish) => `${defender}|${fish}`,
    landed: (trophy, text) => landed.push([trophy, text]),
    lang: () => 'zh-CN',
  });
  assert.deepEqual(raid, { raidId: `sim_out_${start}`, defenderName: '小明', startedAt: start, endsAt: start + 5000 });
  assert.deepEqual(told, [['mirror', raid]]);
  clock += TRIAL_DISPATCH_MS - 1;
  timers.advance(TRIAL_DISPATCH_MS - 1);
  assert.equal(told.length, 1, 'nothing cleared before the trial ends');
  clock += 1;
  timers.advance(1);
  const end = start + 5000;
  assert.deepEqual(told[1], ['clear', '小明|小明的呆头锦鲤']);
  assert.deepEqual(landed, [
    [
      {
        stolenId: `sim_st_${end}`,
        fishId: 'sim_koi',
        fishName: '小明的呆头锦鲤',
        originalOwnerName: '小明',
        stolenAt: end,
        highlightUntil: end + 24 * 60 * 60 * 1000,
        isFirstDayHighlight: true,
        canReturn: true,
      },
      '小明|小明的呆头锦鲤',
    ],
  ]);
  assert.deepEqual(trialIntruder(start, 'zh-CN'), { raidId: `sim_${start}`, attackerName: '老王' });
});

test("the trial's made-up friends and fish are named in the page language", () => {
  const timers = fakeTimers();
  const reports = [];
  const mirror = { mirror: () => {}, clear: (report) => reports.push(report) };
  startTrialDispatch({
    mirror,
    now: () => 0,
    setTimer: timers.setTimer,
    report: (defender, fish) => `${defender}|${fish}`,
    landed: () => {},
    lang: () => 'en',
  });
  timers.advance(TRIAL_DISPATCH_MS);
  assert.deepEqual(reports, ["Mia|Mia's goofy koi"]);
  assert.equal(trialIntruder(0, 'es').attackerName, 'Paco');
});
