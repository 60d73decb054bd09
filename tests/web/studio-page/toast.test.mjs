import assert from 'node:assert/strict';
import { test } from 'node:test';
import { STUDIO_TOAST_MS, createStudioToast } from '../../../web/studio-page/toast.js';
import { fakeTimers } from '../../support/fake-timers.mjs';

function fakeNode() {
  const listeners = {};
  return {
    hidden: true,
    textContent: '',
    addEventListener: (type, fn) => (listeners[type] = fn),
    click: () => listeners.click?.(),
  };
}

test('a message shows as text, hides after its time or a click, and a newer one gets the full time', () => {
  const timers = fakeTimers();
  const node = fakeNode();
  const toast = createStudioToast({ node, ...timers });
  toast.show('<b>+300</b>');
  assert.equal(node.textContent, '<b>+300</b>');
  assert.equal(node.hidden, false);
  timers.advance(STUDIO_TOAST_MS - 1000);
  toast.show('second');
  timers.advance(STUDIO_TOAST_MS - 1);
  assert.equal(node.hidden, false, 'the newer message keeps its own time');
  timers.advance(1);
  assert.equal(node.hidden, true);
  toast.show('third');
  node.click();
  assert.equal(node.hidden, true);
  assert.equal(timers.pending(), 0, 'a click leaves no timer behind');
});

test('after a change of language a message is written again in the new one; a text given as it is goes', () => {
  const timers = fakeTimers();
  const node = fakeNode();
  const toast = createStudioToast({ node, ...timers });
  let language = 'en';
  toast.show(() => (language === 'en' ? '+300 keys' : '+300 teclas'));
  language = 'es';
  toast.relocalize();
  assert.deepEqual([node.textContent, node.hidden], ['+300 teclas', false]);
  timers.advance(STUDIO_TOAST_MS);
  assert.equal(node.hidden, true, 'it keeps its time');
  toast.show('Stolen from Ann');
  toast.relocalize();
  assert.equal(node.hidden, true);
  assert.equal(timers.pending(), 0);
});
