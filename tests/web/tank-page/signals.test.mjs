// What reaches the tank from the studio and the keyboard: the relayed
// signals, feeding and its repeats, the ink glow and the decor layout.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { STORAGE_KEYS } from '../../../web/lib/storage-keys.js';
import { decorPlaceId, placedDecor, syncDecor, watchDecor } from '../../../web/tank-page/decor.js';
import { feed, feedQueued, isFeedKey, setBrightness } from '../../../web/tank-page/feeding.js';
import { createPage } from '../../../web/tank-page/page.js';
import { onSignal } from '../../../web/tank-page/signals.js';
import { callsTo, fakeRenderer, fakeSession, tankPageGlobals } from '../../support/tank-page.mjs';

function tankPage(t, options) {
  const globals = tankPageGlobals(t, options);
  const page = createPage();
  page.session = fakeSession();
  page.tank = fakeRenderer();
  return { ...globals, page, drops: () => callsTo(page.tank, 'dropFood').length };
}

describe('feeding', () => {
  test('a feed id is honoured once among the last 32; feeds without an id always feed', (t) => {
    const { page, drops } = tankPage(t);
    for (let k = 0; k < 3; k++) feed(page, 'pellet-a');
    assert.equal(drops(), 1);
    for (let k = 0; k < 31; k++) feed(page, `other-${k}`);
    feed(page, 'pellet-a');
    assert.equal(drops(), 32, 'still among the last 32');
    feed(page, 'other-31');
    feed(page, 'pellet-a');
    assert.equal(drops(), 34, 'forgotten after 32 newer ids');
    // Ids are compared as text: the number and its digits are one request.
    feed(page, 7);
    feed(page, '7');
    assert.equal(drops(), 35);
    feed(page);
    feed(page, null);
    assert.equal(drops(), 37);
  });

  test('before the renderer exists up to 8 feeds wait, and drop once it does', (t) => {
    const { page, drops } = tankPage(t);
    page.tank = null;
    for (let k = 0; k < 10; k++) feed(page, `early-${k}`);
    assert.equal(page.queuedFeeds, 8);
    page.tank = fakeRenderer();
    feedQueued(page);
    assert.deepEqual([drops(), page.queuedFeeds], [8, 0]);
  });

  test('a renderer that throws on a drop is shown, and the queue still empties', (t) => {
    const { page } = tankPage(t);
    page.queuedFeeds = 3;
    page.tank = fakeRenderer({
      dropFood() {
        throw new Error('no food');
      },
    });
    feedQueued(page);
    assert.equal(page.queuedFeeds, 0);
    assert.equal(page.els.error.textContent, 'Marevo：no food');
  });

  test('F feeds unless it is a shortcut, a repeat, an input-method step, handled already or typing', (t) => {
    const { doc } = tankPageGlobals(t);
    const field = doc.createElement('input');
    const editable = doc.createElement('div');
    editable.isContentEditable = true;
    const inside = doc.createElement('span');
    editable.append(inside);
    const key = (patch) => ({ key: 'f', target: doc.body, ...patch });
    const cases = [
      ['f', key({}), true],
      ['F', key({ key: 'F' }), true],
      ['g', key({ key: 'g' }), false],
      ['ctrl', key({ ctrlKey: true }), false],
      ['alt', key({ altKey: true }), false],
      ['meta', key({ metaKey: true }), false],
      ['repeat', key({ repeat: true }), false],
      ['composing', key({ isComposing: true }), false],
      ['handled', key({ defaultPrevented: true }), false],
      ['in a field', key({ target: field }), false],
      ['inside editable text', key({ target: inside }), false],
    ];
    for (const [what, event, feeds] of cases) assert.equal(isFeedKey(event), feeds, what);
  });

  test('the ink glow takes the three known modes only, with or without a renderer', (t) => {
    const { page } = tankPage(t);
    for (const mode of ['vivid', 'blinding', null, 'soft']) setBrightness(page, mode);
    assert.equal(page.fxBrightness, 'soft');
    assert.deepEqual(callsTo(page.tank, 'setFxBrightness'), [['vivid'], ['soft']]);
    page.tank = null;
    setBrightness(page, 'standard');
    assert.equal(page.fxBrightness, 'standard');
  });
});

describe('signals from the studio', () => {
  test('each topic reaches its part', (t) => {
    const { page, host, storage } = tankPage(t, { rules: { toggle_studio: { value: null } } });
    storage.setItem(STORAGE_KEYS.fxBrightness, 'vivid');
    const cases = [
      // what, signal, renderer call expected (last of its name)
      ['feed', ['feed', 'p-1'], ['dropFood']],
      ['brightness', ['fxBrightness', 'soft'], ['setFxBrightness', 'soft']],
      ['brightness by its other name', ['fx-brightness', 'standard'], ['setFxBrightness', 'standard']],
      ['brightness from storage', ['fx-brightness', null], ['setFxBrightness', 'vivid']],
      ['decor drag, a decor id in digits', ['decor-preview', '12', { x: 0.5, z: -0.25 }], ['previewDecorDrag', 12, { x: 0.5, z: -0.25 }]],
      ['decor drag, a plant id', ['decor-preview', 'moss_ball', null], ['previewDecorDrag', 'moss_ball', null]],
    ];
    for (const [what, [topic, place, preview], expected] of cases) {
      onSignal(page, topic, place, preview);
      assert.deepEqual(callsTo(page.tank, expected[0]).at(-1), expected.slice(1), what);
    }
    onSignal(page, 'pick', 'glow_crystal');
    for (const nothing of [null, undefined, '']) onSignal(page, 'pick', nothing);
    onSignal(page, 'no-such-topic', 'x');
    assert.deepEqual(
      host.named('toggle_studio').map((c) => c.args),
      [{ selected: 'glow_crystal', force: true }],
    );
  });

  test('a tank signal applies the stored preview in a plain browser only', (t) => {
    const { page, storage } = tankPage(t, { host: false });
    storage.setItem(STORAGE_KEYS.preview, JSON.stringify({ tier: 'large', revision: 4 }));
    onSignal(page, 'tank');
    assert.equal(page.state.tier, 'large');
  });

  test('with a host a tank signal changes nothing: the host sends the state', (t) => {
    const { page, storage } = tankPage(t);
    storage.setItem(STORAGE_KEYS.preview, JSON.stringify({ tier: 'large', revision: 4 }));
    onSignal(page, 'tank');
    assert.equal(page.state.tier, 'mini');
  });
});

describe('decor', () => {
  const scape = (items, pending = null) => ({ coins: 0, items, nextId: 9, pending });
  const storeOf = (data) => {
    const listeners = [];
    const store = {
      data,
      read: () => store.data,
      subscribe: (listener) => {
        listeners.push(listener);
        return () => {};
      },
      change: (event) => listeners.forEach((listener) => listener(event)),
    };
    return store;
  };
  const rock = { id: 1, kind: 'rock', pose: { x: 0, z: 0 } };
  const moss = { id: 2, kind: 'moss', pose: { x: 1, z: 1 } };
  const boxed = { id: 3, kind: 'shell', pose: null };

  test('the tank shows placed pieces that are not waiting in an unopened pack', () => {
    const cases = [
      ['placed and not', scape([rock, boxed, moss]), [1, 2]],
      ['a pack with one shown', scape([rock, moss], { ids: [1, 2], shown: 1 }), [1]],
      ['a pack all shown', scape([rock, moss], { ids: [1, 2], shown: 2 }), [1, 2]],
    ];
    for (const [what, data, ids] of cases)
      assert.deepEqual(
        placedDecor(storeOf(data)).map((item) => item.id),
        ids,
        what,
      );
  });

  test('a layout is handed over when it changes or with a puff; coins leave it alone', (t) => {
    const { page } = tankPage(t);
    const store = storeOf(scape([rock]));
    page.session.decorStore = store;
    watchDecor(page);
    syncDecor(page);
    syncDecor(page);
    assert.equal(callsTo(page.tank, 'setDecor').length, 1);
    store.change({ place: 1 });
    store.data = scape([rock, moss]);
    store.change('coins');
    store.change(null);
    assert.deepEqual(callsTo(page.tank, 'setDecor'), [
      [[rock], null],
      [[rock], 1],
      [[rock, moss], null],
    ]);
  });

  test('a relayed place names a decor piece by its digits, a plant as it is', () => {
    const cases = [
      [12, 12],
      ['12', 12],
      ['007', 7],
      ['moss_ball', 'moss_ball'],
      ['1e3', '1e3'],
      ['', null],
      [null, null],
      [undefined, null],
      [{ id: 1 }, null],
    ];
    for (const [place, id] of cases) assert.equal(decorPlaceId(place), id, JSON.stringify(place));
  });
});
