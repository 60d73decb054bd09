import assert from 'node:assert/strict';
import { test } from 'node:test';
import { CAT_POLL_MS, createCatPoll } from '../../../web/studio-page/cat-poll.js';
import { fakeTimers, settle } from '../../support/fake-timers.mjs';

// A host whose answers the test gives one by one.
function setUp({ visible = true } = {}) {
  const timers = fakeTimers();
  const asked = [];
  const heard = [];
  const page = { visible };
  const poll = createCatPoll({
    ask: () => new Promise((resolve, reject) => asked.push({ resolve, reject })),
    changed: (connected) => heard.push(connected),
    visible: () => page.visible,
    ...timers,
  });
  return { timers, asked, heard, page, poll };
}

test('one question at a time, the next 750 ms after an answer; only changes are told', async () => {
  const { timers, asked, heard, poll } = setUp();
  poll.start();
  poll.start();
  await settle();
  assert.equal(asked.length, 1, 'never two at once');
  timers.advance(CAT_POLL_MS * 4);
  assert.equal(asked.length, 1, 'no question while one waits');
  asked[0].resolve(false);
  await settle();
  assert.deepEqual(heard, [false], 'the first answer is news');
  timers.advance(CAT_POLL_MS - 1);
  assert.equal(asked.length, 1);
  timers.advance(1);
  await settle();
  assert.equal(asked.length, 2);
  asked[1].resolve(false);
  await settle();
  timers.advance(CAT_POLL_MS);
  await settle();
  asked[2].reject(new Error('studio_only'));
  await settle();
  timers.advance(CAT_POLL_MS);
  await settle();
  asked[3].resolve(true);
  await settle();
  assert.deepEqual(heard, [false, true], 'the same answer and a failure tell nothing');
});

test('a hidden page asks nothing; becoming visible asks at once', async () => {
  const { timers, asked, page, poll } = setUp({ visible: false });
  poll.start();
  timers.advance(CAT_POLL_MS * 10);
  await settle();
  assert.equal(asked.length, 0);
  page.visible = true;
  poll.visibilityChanged();
  await settle();
  assert.equal(asked.length, 1);
  asked[0].resolve(true);
  await settle();
  page.visible = false;
  poll.visibilityChanged();
  timers.advance(CAT_POLL_MS * 10);
  await settle();
  assert.equal(asked.length, 1, 'hidden again: the waiting question is dropped');
  assert.equal(timers.pending(), 0);
});

test('an answer that comes after the page was hidden schedules nothing', async () => {
  const { timers, asked, page, poll } = setUp();
  poll.start();
  await settle();
  page.visible = false;
  poll.visibilityChanged();
  asked[0].resolve(true);
  await settle();
  timers.advance(CAT_POLL_MS * 4);
  await settle();
  assert.equal(asked.length, 1);
});
