// The tank page's cat glass reports: strictly one at a time, the newest
// waiting one next, and a failed send never stops the ones after it.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createReportSender } from '../../../web/tank-page/cat-glass.js';
import { settle } from '../../support/tank-page.mjs';

test('reports go one after another; while one is in flight only the newest waits; a failure is dropped', async () => {
  const sent = [];
  const answers = [];
  const sender = createReportSender((report) => {
    sent.push(report);
    return new Promise((resolve, reject) => answers.push({ resolve, reject }));
  });
  sender.push({ peckSeq: 1 });
  await settle();
  sender.push({ peckSeq: 2 });
  sender.push({ peckSeq: 3 });
  await settle();
  assert.deepEqual(sent, [{ peckSeq: 1 }]);
  assert.equal(sender.busy, true);
  answers.shift().reject(new Error('host busy'));
  await settle();
  assert.deepEqual(sent, [{ peckSeq: 1 }, { peckSeq: 3 }], 'the newest waiting report goes after a failed one');
  answers.shift().resolve(null);
  await settle();
  assert.equal(sender.busy, false);
  sender.push({ peckSeq: 4 });
  await settle();
  assert.deepEqual(sent.at(-1), { peckSeq: 4 });
});
