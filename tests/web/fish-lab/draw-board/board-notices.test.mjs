// The board's notice line: what the vault steps say there, and every line
// written again in the new language after a switch (a text given as it is
// stays as it was).
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createBoardNotices, createBoardText } from '../../../../web/fish-lab/draw-board/board-context/text.js';
import { savedNotice } from '../../../../web/fish-lab/draw-board/works/saved-notice.js';
import { createWorkTopics } from '../../../../web/fish-lab/draw-board/works/topics.js';
import { createWorkVault } from '../../../../web/fish-lab/draw-board/works/vault.js';
import { boardDocument } from '../../../support/board-document.mjs';

function noticeBoard() {
  const doc = boardDocument(['info']);
  const page = { language: 'en' };
  const { el, t } = createBoardText(doc, { language: () => page.language });
  const ctx = { el, t, busy: false, options: {}, inkView: { unlocked: [] } };
  ctx.setBusy = (busy) => (ctx.busy = busy);
  Object.assign(ctx, createBoardNotices(ctx, el, t));
  const line = () => el('info').textContent;
  return { ctx, page, line };
}

// A vault whose host answers every step.
function vaultOf(ctx) {
  const port = {
    remote: () => true,
    open: async () => ({ inkId: 't1_pearl_aqua', isNew: true }),
    claimDaily: async () => ({ claimed: true }),
  };
  const topics = { showError: (error) => assert.fail(String(error)) };
  return createWorkVault(ctx, { port, fishStore: {} }, topics, {}, { reveal: { open() {} }, packRow: {} });
}

test('opening a pack says so, and claiming the daily pack then says the daily pack was claimed', async () => {
  const { ctx, line } = noticeBoard();
  const vault = vaultOf(ctx);
  await vault.openBrush(false);
  assert.equal(line(), 'Ink pack opened');
  assert.deepEqual(await vault.claimDaily(), { claimed: true });
  assert.equal(line(), 'Daily pack claimed');
});

test('after a change of language the notice line is written again in the new one', async () => {
  const win = { dispatchEvent() {}, CustomEvent: class {} };
  const cases = [
    ['a pack opened', (ctx) => vaultOf(ctx).openBrush(false), 'Ink pack opened', 'Paquete de tinta abierto'],
    ['a failed step', (ctx) => createWorkTopics(ctx).showError(new Error('cloud_http_error')), 'Something went wrong', 'Algo salió mal'],
    ['a fish saved', (ctx) => savedNotice(ctx, win, 'fish', { id: 'draw-a', name: 'Nemo', inTank: true }), '“Nemo” is now swimming in the tank.', null],
    ['a plant saved, with its button', (ctx) => savedNotice(ctx, win, 'plant', { id: 'plant-a', name: 'Kelp', inTank: true }), null, null],
    ['a text given as it is', (ctx) => ctx.noticeText('Preview only'), 'Preview only', 'Preview only'],
  ];
  for (const [name, show, english, spanish] of cases) {
    const { ctx, page, line } = noticeBoard();
    await show(ctx);
    const before = line();
    if (english !== null) assert.equal(before, english, name);
    page.language = 'es';
    ctx.renotice();
    if (spanish !== null) assert.equal(line(), spanish, name);
    else assert.notEqual(line(), before, name);
    page.language = 'en';
    ctx.renotice();
    assert.equal(line(), before, `${name}: back in English`);
  }
});
