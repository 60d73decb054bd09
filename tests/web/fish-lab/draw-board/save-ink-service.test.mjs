// Saving while signed in when the cloud's ink service is away: a drawing in
// the free palette pays nothing and is saved all the same; a drawing in a
// paid ink is not saved, stays on the board as it was, and the notice line
// says why in the board's language, never with the service's code. The
// board runs on a fake document whose canvases read back a painted square.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { boardContextOf, boardPartsOf, mountDrawBoard } from '../../../../web/fish-lab/draw-board.js';
import { INK_BY_ID } from '../../../../web/fish-lab/ink-catalog.js';
import { paintInkRegion } from '../../../../web/fish-lab/draw-model.js';
import { text } from '../../../../web/locale.js';
import { boardDocument } from '../../../support/board-document.mjs';
import { memoryStorage } from '../../../support/memory-storage.mjs';

const FISH_KEY = 'marevo.m22.draw-fish.v1';
const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
const INK = 't1_pearl_aqua';
const VIEW = Object.freeze({ starter_step: 2, brush_ink: { [INK]: 80000 }, unlocked_inks: [INK], brush_bag_migrated: true, ink_consumed: {} });

// A 2D context that reads back a square painted in the middle of whatever
// it is asked for, so the board finds art to export.
function paintedContext() {
  const own = {
    getImageData(x, y, w, h) {
      const data = new Uint8ClampedArray(w * h * 4);
      for (let row = Math.floor(h / 4); row < Math.floor((3 * h) / 4); row++) {
        for (let col = Math.floor(w / 4); col < Math.floor((3 * w) / 4); col++) data.fill(200, (row * w + col) * 4, (row * w + col) * 4 + 4);
      }
      return { data, width: w, height: h };
    },
  };
  return new Proxy(own, { get: (target, key) => (key in target ? target[key] : () => {}) });
}

function paintedDocument() {
  const doc = boardDocument(['save', 'info', 'fx', 'list', 'name']);
  const make = doc.createElement;
  doc.createElement = (tag) => {
    const node = make(tag);
    if (tag === 'canvas') {
      node.getContext = () => paintedContext();
      node.toDataURL = () => PNG;
    }
    return node;
  };
  return doc;
}

// The cloud's answers: `state` for GET /v2/state (a function of nothing),
// and every ink route failing with `inkFailure`.
function cloudOf({ state, inkFailure }) {
  const calls = [];
  const request = async (method, path) => {
    calls.push(`${method} ${path}`);
    if (method === 'GET') return state();
    throw inkFailure;
  };
  return { calls, request };
}

const storedFish = () => JSON.parse(globalThis.localStorage.getItem(FISH_KEY) ?? '{"fish":[]}').fish;

describe('saving while the ink service is away', () => {
  const saved = {};
  before(() => {
    for (const name of ['localStorage', 'ImageData']) saved[name] = Object.getOwnPropertyDescriptor(globalThis, name);
    globalThis.ImageData ??= class {
      constructor(data, width, height) {
        Object.assign(this, { data, width, height });
      }
    };
  });
  after(() => {
    for (const [name, descriptor] of Object.entries(saved)) {
      if (descriptor) Object.defineProperty(globalThis, name, descriptor);
      else delete globalThis[name];
    }
  });

  // A fresh board signed in to `cloud`, in `language`; the host's vault is
  // never asked while the cloud session stands.
  function mount(cloud, language) {
    Object.defineProperty(globalThis, 'localStorage', { value: memoryStorage(), configurable: true, writable: true });
    const doc = paintedDocument();
    const host = { invoke: async (name) => assert.fail(`the host was asked ${name}`) };
    const board = mountDrawBoard(doc.body, { host, cloudRequest: () => cloud.request, language: () => language });
    const ctx = boardContextOf(board);
    ctx.settings.name = 'Koi';
    return { board, ctx, parts: boardPartsOf(board), info: () => doc.getElementById('draw-info').textContent };
  }

  const offline = Object.freeze({ code: 'cloud_offline', message: 'cloud_offline' });
  const notServed = Object.freeze({ code: 'not_found', status: 404 });
  const plain = [
    { name: 'the state carries no ink vault', state: () => ({ snapshot: { payload: { v: 2 } } }), inkFailure: notServed },
    {
      name: 'the cloud cannot be reached',
      state: () => {
        throw offline;
      },
      inkFailure: offline,
    },
  ];
  for (const { name, state, inkFailure } of plain) {
    test(`a drawing in the free palette is saved when ${name}`, async () => {
      const cloud = cloudOf({ state, inkFailure });
      const { parts, info } = mount(cloud, 'en');
      const work = await parts.works.save();
      assert.ok(work, info());
      assert.deepEqual(
        storedFish().map((fish) => fish.name),
        ['Koi'],
      );
      assert.equal(info(), '“Koi” is now swimming in the tank.');
      assert.deepEqual(
        cloud.calls.filter((call) => call.startsWith('POST')),
        [],
        'a free drawing spends nothing',
      );
    });
  }

  const paid = [
    { name: 'the spend cannot reach the service', language: 'es', state: () => ({ payload: { state: VIEW } }), inkFailure: offline },
    { name: 'the service does not serve the spend', language: 'ko', state: () => ({ payload: { state: VIEW } }), inkFailure: notServed },
    { name: 'the service fails on its side', language: 'ja', state: () => ({ payload: { state: VIEW } }), inkFailure: { code: 'internal', status: 503 } },
    {
      name: 'the vault cannot be read',
      language: 'zh-TW',
      state: () => {
        throw offline;
      },
      inkFailure: offline,
    },
  ];
  for (const { name, language, state, inkFailure } of paid) {
    test(`a drawing in a paid ink stays on the board when ${name}`, async () => {
      const cloud = cloudOf({ state, inkFailure });
      const { board, ctx, parts, info } = mount(cloud, language);
      await board.syncVault();
      const grid = ctx.layers.line.grid;
      paintInkRegion(grid, { x: 10, y: 10, w: 20, h: 20, alpha: new Uint8Array(400).fill(255) }, INK_BY_ID[INK].index);
      ctx.changed();
      const cells = Uint16Array.from(grid.inkIdGrid);

      assert.equal(await parts.works.save(), null);
      assert.deepEqual(storedFish(), [], 'nothing is stored before the ink is paid');
      assert.equal(info(), text('inkSaveKept', language));
      assert.doesNotMatch(info(), /cloud_offline|not_found|internal|\(/);
      assert.equal(ctx.layers.line.grid, grid, 'the same drawing');
      assert.deepEqual(Uint16Array.from(grid.inkIdGrid), cells);
      assert.equal(ctx.busy, false);
      assert.ok(ctx.remeasure().exported.spent[INK] > 0, 'still to be paid on the next save');
    });
  }
});
