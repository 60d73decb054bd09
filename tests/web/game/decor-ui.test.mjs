import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { createDecorStore } from '../../../web/game/decor-store.js';
import { mountDecorUI } from '../../../web/game/decor-ui.js';
import { createPreviewRelay } from '../../../web/game/decor-ui/preview-relay.js';
import { arrangedPositions, pinPlace, turned } from '../../../web/game/decor-ui/map-geometry.js';
import { fakeDocument } from '../../support/fake-dom.mjs';
import { memoryStorage } from '../../support/memory-storage.mjs';

const KEY = 'marevo.m25.aquascape.v2';
const PLANT_KEY = 'marevo.m24.draw-plant.v1';
const PNG = 'data:image/png;base64,AAAA';
const MARKUP = '<img src=x onerror="alert(1)">';

// A clock and timers the test moves by hand.
function manualTime() {
  let now = 0;
  let next = 1;
  const due = new Map();
  return {
    now: () => now,
    setTimer(fn, ms) {
      const id = next++;
      due.set(id, { at: now + ms, fn });
      return id;
    },
    clearTimer: (id) => due.delete(id),
    advance(ms) {
      now += ms;
      for (const [id, timer] of [...due].sort((a, b) => a[1].at - b[1].at)) {
        if (timer.at > now) continue;
        due.delete(id);
        timer.fn();
      }
    },
  };
}

// The panel over a storage holding `plants` and the starting scape; the
// stage is 410 px square, so 1 px is 2.05 / 0.45 / 410 tank units.
function mountPanel({ plants = [], record = null, language = 'en' } = {}) {
  const storage = memoryStorage({ [PLANT_KEY]: JSON.stringify({ version: 1, items: plants }) });
  if (record) storage.items.set(KEY, JSON.stringify(record));
  const store = createDecorStore({ storage, shared: true });
  const doc = fakeDocument();
  const time = manualTime();
  const signals = [];
  const errors = [];
  const ui = mountDecorUI({
    hud: doc.body,
    store,
    inline: true,
    signal: (...args) => signals.push(args),
    language: () => language,
    onError: (error) => errors.push(error.message),
    storage,
    now: time.now,
    timers: { now: time.now, setTimer: time.setTimer, clearTimer: time.clearTimer },
  });
  const [stage] = doc.body.byClass('decor-stage');
  stage.box = { left: 0, top: 0, width: 410, height: 410 };
  const pin = (id) => doc.body.byClass('decor-pin').find((node) => node.dataset.decorId === String(id));
  const plantRecord = () => JSON.parse(storage.getItem(PLANT_KEY));
  return { storage, store, doc, time, signals, errors, ui, stage, pin, plantRecord, win: doc.defaultView };
}

const UNIT_PX = 410 / (2.05 / 0.45);

describe('map geometry', () => {
  test('pins sit by their pose and stay on the stage', () => {
    assert.deepEqual(pinPlace({ x: 0, z: 0 }), { left: 50, top: 50 });
    assert.deepEqual(pinPlace({ x: 2.05, z: -2.05 }), { left: 95, top: 5 });
    assert.deepEqual(pinPlace({ x: 9, z: -9 }), { left: 95, top: 5 });
  });

  test('quick turns keep going round; arrange spreads the pieces in two rows', () => {
    assert.ok(Math.abs(turned(Math.PI, 1) - (-Math.PI + Math.PI / 6)) < 1e-12);
    assert.ok(Math.abs(turned(-Math.PI + 0.1, -1) - (Math.PI + 0.1 - Math.PI / 6)) < 1e-12);
    assert.deepEqual(arrangedPositions([1.81]), [{ x: 0, z: -0.45 * 1.4 }]);
    const three = arrangedPositions([1.81, 0.9, 1.5]);
    assert.deepEqual(three[0], { x: -1.64, z: -0.45 * 1.4 });
    assert.deepEqual(three[1], { x: 0, z: 0.35 * 0.9 });
    assert.deepEqual(three[2], { x: 1.5, z: -0.45 * 1.4 });
  });

  test('the preview relay sends at most every 50 ms, the newest position, then null once', () => {
    const time = manualTime();
    const sent = [];
    const relay = createPreviewRelay((id, at) => sent.push([id, at]), time);
    relay.end();
    assert.deepEqual(sent, [], 'no preview, no null');
    relay.move(4, { x: 1, z: 0 });
    time.advance(10);
    relay.move(4, { x: 2, z: 0 });
    time.advance(10);
    relay.move(4, { x: 3, z: 0 });
    assert.deepEqual(sent, [[4, { x: 1, z: 0 }]]);
    time.advance(30);
    assert.deepEqual(sent.at(-1), [4, { x: 3, z: 0 }]);
    time.advance(10);
    relay.move(4, { x: 4, z: 0 });
    relay.end();
    time.advance(100);
    assert.deepEqual(sent, [
      [4, { x: 1, z: 0 }],
      [4, { x: 3, z: 0 }],
      [4, null],
    ]);
  });
});

describe('the decor panel', () => {
  test('the heading line speaks the page language, its field-notes label too', () => {
    const cases = [
      ['en', '02 / Aquascape FIELD NOTES'],
      ['es', '02 / Decoración NOTAS DE CAMPO'],
      ['ja', '02 / レイアウト フィールドノート'],
    ];
    for (const [language, shown] of cases) {
      const { doc } = mountPanel({ language });
      assert.equal(doc.body.byClass('decor-kicker')[0].textContent, shown, language);
    }
  });

  test('plant names are shown as text, never as markup', () => {
    const { doc, pin } = mountPanel({ plants: [{ id: 'plant-x', name: MARKUP, png: PNG, inTank: true, pose: { x: 0, z: 0, yaw: 0, scale: 1 } }] });
    const names = doc.body.byClass('decor-row-name').map((node) => node.textContent);
    assert.equal(names[0], MARKUP);
    assert.equal(
      doc.body.findAll((node) => node.tagName !== 'IMG' && node.tagName !== 'BUTTON' && node.children.length === 0 && node.textContent.includes('<img')).length,
      1,
    );
    assert.match(pin('plant-x').getAttribute('aria-label'), /^<img src=x onerror="alert\(1\)">, left–right position 0\.00/);
  });

  test('one pin per placed piece; the list shows plants first, then the unlocked decor', () => {
    const plants = [
      { id: 'plant-in', name: 'Fern', png: PNG, fx: { glow: PNG }, inTank: true, pose: { x: 1, z: 1, yaw: 0, scale: 1 } },
      { id: 'plant-out', name: '', png: PNG, inTank: false },
    ];
    const { doc, pin } = mountPanel({ plants });
    assert.equal(doc.body.byClass('decor-pin').length, 7);
    assert.equal(pin('plant-out'), undefined);
    assert.ok(Math.abs(parseFloat(pin(1).style.left) - (50 + (-0.9 / 2.05) * 45)) < 1e-9, pin(1).style.left);
    const rows = doc.body.byClass('decor-row').map((row) => row.textContent);
    assert.equal(rows.length, 8);
    assert.match(rows[0], /^Fern.*Drawn plant · Glow effects · In tank/);
    assert.match(rows[1], /^Drawn plantDrawn plant · In storagePlace in tank$/);
    assert.match(rows[2], /Azalea driftwood.*Rare · In tankSelect$/);
  });

  test('dragging a pin previews in the tank and writes the record on release', () => {
    const { pin, signals, time, storage } = mountPanel();
    const rock = pin(2);
    rock.fire('pointerdown', { clientX: 100, clientY: 100 });
    rock.fire('pointermove', { clientX: 102, clientY: 101 });
    assert.deepEqual(signals, [], 'under 3 px nothing moves');
    rock.fire('pointermove', { clientX: 100 + UNIT_PX * 0.5, clientY: 100 });
    time.advance(20);
    rock.fire('pointermove', { clientX: 100 + UNIT_PX * 0.6, clientY: 100 - UNIT_PX * 0.25 });
    assert.equal(signals.length, 1);
    assert.equal(signals[0][0], 'decor-preview');
    assert.equal(signals[0][1], 2);
    assert.ok(Math.abs(signals[0][2].x - 1.25) < 1e-9, JSON.stringify(signals[0]));
    assert.equal(JSON.parse(storage.getItem(KEY) ?? '{"items":[]}').items.length, 0, 'nothing written while dragging');
    time.advance(30);
    assert.equal(signals.length, 2);
    assert.ok(Math.abs(rock.style.left.slice(0, -1) - (50 + (1.35 / 2.05) * 45)) < 1e-9);
    rock.fire('pointerup', { clientX: 100 + UNIT_PX * 0.6, clientY: 100 - UNIT_PX * 0.25 });
    const written = JSON.parse(storage.getItem(KEY)).items.find((item) => item.id === 2).pose;
    assert.ok(Math.abs(written.x - 1.35) < 1e-9 && Math.abs(written.z + 0.25) < 1e-9, JSON.stringify(written));
    assert.deepEqual(signals.at(-1), ['decor-preview', 2, null]);
    assert.equal(signals.length, 3);
  });

  test('a cancelled drag ends the preview and writes nothing', () => {
    const { pin, signals, storage } = mountPanel();
    const rock = pin(3);
    rock.fire('pointerdown', { clientX: 0, clientY: 0 });
    rock.fire('pointermove', { clientX: 40, clientY: 0 });
    rock.fire('pointercancel', {});
    assert.equal(storage.getItem(KEY), null);
    assert.deepEqual(
      signals.map((s) => s[2]),
      [signals[0][2], null],
    );
    assert.ok(pin(3).style.left.startsWith(String(50 + (1.4 / 2.05) * 45).slice(0, 6)), 'back where it was');
  });

  test('a dragged plant keeps its other fields and is announced', () => {
    const plant = { id: 'plant-a', png: PNG, inTank: true, aspect: 1, pose: { x: 0, z: 0, yaw: 0, scale: 1 }, cloudId: 'c-1' };
    const { pin, signals, plantRecord } = mountPanel({ plants: [plant] });
    const node = pin('plant-a');
    node.fire('pointerdown', { clientX: 0, clientY: 0 });
    node.fire('pointermove', { clientX: UNIT_PX * 0.5, clientY: UNIT_PX * 9 });
    node.fire('pointerup', {});
    const [entry] = plantRecord().items;
    assert.equal(entry.cloudId, 'c-1');
    assert.ok(Math.abs(entry.pose.x - 0.5) < 1e-9);
    assert.equal(entry.pose.z, 1.79, 'held at its edge');
    assert.deepEqual(
      signals.slice(-2).map((s) => s.slice(0, 2)),
      [
        ['draw-plant', 'plant-a'],
        ['decor-preview', 'plant-a'],
      ],
    );
  });

  test('selection: quick buttons, stowing, placing and a full floor', () => {
    const { doc, ui, store, errors, signals } = mountPanel();
    const quick = (key) => doc.body.byClass(`decor-quick-${key}`)[0];
    ui.select('nothing-like-that');
    ui.select({ id: 2 });
    assert.equal(doc.body.byClass('decor-selected')[0].hidden, true);
    ui.select(2);
    assert.equal(doc.body.byClass('decor-selected')[0].textContent, 'Selected: Mossy seiryu rock');
    quick('enlarge').click();
    assert.equal(store.read().items[1].pose.scale, 1.4, 'already at the top');
    quick('shrink').click();
    assert.equal(store.read().items[1].pose.scale, 1.3);
    quick('center').click();
    assert.deepEqual([store.read().items[1].pose.x, store.read().items[1].pose.z], [0, 0]);
    quick('stowDecor').click();
    assert.equal(store.read().items[1].pose, null);
    assert.equal(doc.body.byClass('decor-selected')[0].hidden, true, 'a stowed piece is no longer selected');
    const placeButton = doc.body
      .byClass('decor-row')
      .find((row) => row.textContent.includes('In storage'))
      .byClass('decor-row-action')[0];
    placeButton.click();
    assert.notEqual(store.read().items[1].pose, null);
    assert.match(doc.body.byClass('decor-selected')[0].textContent, /Mossy seiryu rock/);
    assert.deepEqual(errors, []);
    assert.deepEqual(signals, [], 'decor changes go through the store, not the panel');

    // Fill the floor, stow one piece, and try to place it again.
    const crowd = [];
    for (const x of [-1.6, -0.8, 0, 0.8, 1.6])
      for (const z of [-1.6, -0.8, 0, 0.8, 1.6]) crowd.push({ id: crowd.length + 1, kind: 'pearl_clam', pose: { x, z, yaw: 0, scale: 1.4 } });
    crowd.push({ id: 99, kind: 'moss_ball', pose: null });
    const full = mountPanel({ record: { coins: 0, items: crowd } });
    full.doc.body.byClass('decor-row').at(-1).byClass('decor-row-action')[0].click();
    assert.deepEqual(full.errors, ['No free spot left on the sand. Put something away first.']);
  });

  test('put everything away, then bring a plant back to a free spot', () => {
    // A plant keeps its pose in storage, so it comes back turned and sized as it was put away.
    const plant = { id: 'plant-a', png: PNG, inTank: true, pose: { x: 0, z: 0, yaw: 2, scale: 1.4 } };
    const { doc, store, signals, plantRecord } = mountPanel({ plants: [plant] });
    doc.body.byClass('decor-stow-all')[0].click();
    assert.ok(store.read().items.every((item) => item.pose === null));
    assert.equal(plantRecord().items[0].inTank, false);
    assert.deepEqual(signals, [['draw-plant', null, null]]);
    assert.equal(doc.body.byClass('decor-stow-all')[0].disabled, true);
    assert.equal(doc.body.byClass('decor-empty')[0].hidden, false);
    doc.body.byClass('decor-row')[0].byClass('decor-row-action')[0].click();
    const back = plantRecord().items[0];
    assert.equal(back.inTank, true);
    assert.deepEqual([back.pose.z, back.pose.yaw, back.pose.scale], [0.32, 2, 1.4]);
    assert.deepEqual(signals.at(-1), ['draw-plant', 'plant-a', null]);
  });

  test('it follows the other window and the plant record, but not during a drag', () => {
    const { doc, pin, storage, store, win } = mountPanel();
    const rock = pin(2);
    rock.fire('pointerdown', { clientX: 0, clientY: 0 });
    rock.fire('pointermove', { clientX: 30, clientY: 0 });
    storage.items.set(PLANT_KEY, JSON.stringify({ version: 1, items: [{ id: 'plant-new', png: PNG, inTank: true }] }));
    win.fire('storage', { key: PLANT_KEY });
    assert.equal(pin('plant-new'), undefined, 'held while dragging');
    rock.fire('pointerup', {});
    assert.ok(pin('plant-new'), 'drawn after the drag');

    // The other window stows the driftwood: only a reload with a topic change redraws.
    const other = createDecorStore({ storage, shared: true });
    other.stow(1);
    store.reload({ remote: true, place: null, topicChanged: false });
    assert.ok(pin(1));
    store.reload({ remote: true, place: null, topicChanged: true });
    assert.equal(pin(1), undefined);
    assert.equal(doc.body.byClass('decor-pin').length, 6);
  });
});
