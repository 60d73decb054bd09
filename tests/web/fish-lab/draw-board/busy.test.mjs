// One long step at a time: while an import, a save or a vault call holds
// the board, every other step is refused and every part shows the board
// held; once it is free the next step runs.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { boardContextOf, boardPartsOf, mountDrawBoard } from '../../../../web/fish-lab/draw-board.js';
import { boardDocument } from '../../../support/board-document.mjs';
import { memoryStorage } from '../../../support/memory-storage.mjs';

// A PNG file of 64 x 32 pixels as far as its header tells.
function pngFile() {
  const bytes = new Uint8Array(33);
  bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13], 0);
  bytes.set(
    [...'IHDR'].map((ch) => ch.charCodeAt(0)),
    12,
  );
  bytes.set([0, 0, 0, 64, 0, 0, 0, 32], 16);
  return new Blob([bytes], { type: 'image/png' });
}

function deferred() {
  let resolve;
  const promise = new Promise((done) => (resolve = done));
  return { promise, resolve };
}

const settle = () => new Promise((done) => setTimeout(done, 0));

describe('the busy board', () => {
  const saved = {};
  let board;
  let ctx;
  let parts;
  let doc;
  let calls;
  let decode;

  before(async () => {
    for (const name of ['localStorage', 'createImageBitmap']) saved[name] = Object.getOwnPropertyDescriptor(globalThis, name);
    Object.defineProperty(globalThis, 'localStorage', { value: memoryStorage(), configurable: true, writable: true });
    globalThis.createImageBitmap = () => decode.promise;
    calls = [];
    const invoke = async (command, args) => {
      calls.push(args?.action?.kind ?? command);
      if (command === 'vault_brush_action') return { brush: null };
      return { brush_ink: {}, starter_available: false, starter_step: 2, brush_bag_migrated: true };
    };
    doc = boardDocument(['save', 'import', 'undo', 'tf-apply', 'fx', 'list']);
    board = mountDrawBoard(doc.body, { host: { invoke }, language: () => 'en' });
    ctx = boardContextOf(board);
    parts = boardPartsOf(board);
    ctx.confirm = () => true;
    await settle();
  });

  after(() => {
    for (const [name, descriptor] of Object.entries(saved)) {
      if (descriptor) Object.defineProperty(globalThis, name, descriptor);
      else delete globalThis[name];
    }
  });

  const el = (id) => doc.getElementById(`draw-${id}`);
  // The first tier's inks are always to be chosen when the board is free.
  const inkButtons = () => {
    const [first] = el('fx').findAll((node) => node.dataset.tier === '1');
    return first.findAll((node) => node.classList.contains('draw-ink'));
  };
  // What each part shows of the board being held.
  const shown = () => ({
    busy: ctx.busy,
    save: el('save').disabled,
    import: el('import').disabled,
    apply: el('tf-apply').disabled,
    undo: el('undo').disabled,
    inks: inkButtons().length > 0 && inkButtons().every((node) => node.disabled),
  });

  const HELD = Object.freeze({ busy: true, save: true, import: true, apply: true, undo: true, inks: true });
  const FREE = Object.freeze({ busy: false, save: false, import: false, apply: false, undo: true, inks: false });

  test('a second step while one runs is refused, and every part sees the board held', async () => {
    decode = deferred();
    calls.length = 0;
    const importing = parts.importer.importFile(pngFile());
    assert.deepEqual(shown(), HELD);

    const second = [
      ['another import', () => parts.importer.importFile(pngFile()), false],
      ['opening a pack', () => board.openBrush(false), null],
      ['saving', () => parts.works.save(), null],
      ['loading a work', () => board.editFish('any'), false],
      ['switching to plants', () => parts.actions.switchMode('plant'), false],
      ['undoing', () => ctx.undo(), false],
    ];
    for (const [name, step, refused] of second) assert.equal(await step(), refused, name);
    assert.deepEqual(calls, [], 'no vault call while the board is held');
    assert.equal(ctx.mode, 'fish');
    assert.equal(ctx.busy, true);

    decode.resolve({ width: 64, height: 32, close() {} });
    assert.equal(await importing, true);
    assert.equal(parts.importer.pending(), true);
    assert.deepEqual(shown(), FREE);
    parts.importer.cancel();
  });

  test('once free, the next step holds the board until it ends', async () => {
    calls.length = 0;
    const opening = board.openBrush(false);
    assert.deepEqual(shown(), HELD);
    assert.equal(await board.openBrush(false), null);
    assert.equal(await opening, null);
    // The queue reads the vault first, then opens.
    assert.deepEqual(calls, ['vault_get_state', 'open']);
    assert.deepEqual(shown(), FREE);
  });
});
