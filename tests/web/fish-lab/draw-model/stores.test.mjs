import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  BAG_TOO_SMALL,
  FISH_LIMIT_REACHED,
  M22_SAVE,
  M24_PLANT_SAVE,
  PLANT_LIMIT_REACHED,
  createDrawStore,
  createPlantStore,
  readDrawState,
  readPlantState,
} from '../../../../web/fish-lab/draw-model.js';
import { pngUrl } from '../../../support/png-data-url.mjs';
import { memoryStorage } from '../../../support/memory-storage.mjs';

const ART = pngUrl(200, 100);
const fish = (id, more = {}) => ({ id, name: id, png: ART, size: 'small', inTank: true, fx: {}, ...more });
const plant = (id, more = {}) => ({ id, name: id, png: pngUrl(100, 300), fx: {}, aspect: 0.5, sway: true, ...more });

// Page storage in memory; failWrites makes the next writes throw as a full
// quota does.

function drawSetup(record, options) {
  const storage = memoryStorage(record === undefined ? {} : { [M22_SAVE]: JSON.stringify(record) });
  const changes = [];
  const store = createDrawStore(storage, (signal) => changes.push(signal), options);
  const stored = () => JSON.parse(storage.getItem(M22_SAVE));
  return { storage, changes, store, stored };
}

const HOST = { vault: () => ({ brush_bag_migrated: true }) };

describe('saving a drawn fish', () => {
  test('a new fish starts in the tank, a known one keeps its place and its flag', async () => {
    const { store, stored, changes } = drawSetup({ fish: [fish('draw-a', { inTank: false }), fish('draw-b')] }, HOST);
    await store.save(fish('draw-a', { name: 'renamed', inTank: true }));
    await store.save(fish('draw-c', { inTank: false }));
    assert.deepEqual(
      stored().fish.map((f) => [f.id, f.name, f.inTank]),
      [
        ['draw-a', 'renamed', false],
        ['draw-b', 'draw-b', true],
        ['draw-c', 'draw-c', true],
      ],
    );
    assert.deepEqual(changes, ['draw', 'draw']);
  });

  test('the 21st fish is refused, a change to one of the 20 is not', async () => {
    const twenty = Array.from({ length: 20 }, (_, i) => fish(`draw-${i}`));
    const { store, storage } = drawSetup({ fish: twenty }, HOST);
    const before = storage.getItem(M22_SAVE);
    await assert.rejects(store.save(fish('draw-new')), { name: 'RangeError', message: FISH_LIMIT_REACHED });
    assert.equal(storage.getItem(M22_SAVE), before);
    await store.save(fish('draw-7', { name: 'seven' }));
  });

  test('entries this build cannot read stay as stored and do not count toward the 20', async () => {
    const future = { id: 'draw-future', name: 'later', png: ART, size: 'huge', inTank: true, glitter: 3 };
    const nineteen = Array.from({ length: 19 }, (_, i) => fish(`draw-${i}`));
    const { store, stored } = drawSetup({ fish: [future, 'odd', ...nineteen] }, HOST);
    await store.save(fish('draw-19'));
    await assert.rejects(store.save(fish('draw-20')), { message: FISH_LIMIT_REACHED });
    await store.setInTank('draw-3', false);
    await store.remove('draw-5');
    const list = stored().fish;
    assert.deepEqual(list.slice(0, 2), [future, 'odd']);
    assert.equal(list.length, 21);
    assert.equal(list.find((f) => f.id === 'draw-3').inTank, false);
  });

  test('in the preview the bag pays in the same write; a short bag or a bad amount saves nothing', async () => {
    const record = { brushPacks: 2, bag: { glow: 100, t1_pearl_aqua: 5 }, fish: [] };
    const { store, storage, stored, changes } = drawSetup(record);
    for (const spent of [{ t2_neon_cyan: 100.5 }, { t2_neon_cyan: -1 }, { t2_neon_cyan: NaN }, { t2_neon_cyan: '5' }, { t3_star_mint: 1 }]) {
      await assert.rejects(store.save(fish('draw-a'), spent), { name: 'RangeError', message: BAG_TOO_SMALL }, JSON.stringify(spent));
    }
    assert.deepEqual(JSON.parse(storage.getItem(M22_SAVE)), record);
    await store.save(fish('draw-a'), { t2_neon_cyan: 40, t1_pearl_aqua: 5 });
    assert.deepEqual(stored(), { brushPacks: 2, bag: { t2_neon_cyan: 60 }, fish: [fish('draw-a')] });
    assert.deepEqual(changes, ['draw']);
  });

  test('a full quota charges nothing and never reaches the debit', async () => {
    const record = { bag: { t2_neon_cyan: 100 }, fish: [] };
    const preview = drawSetup(record);
    preview.storage.failWrites();
    await assert.rejects(preview.store.save(fish('draw-a'), { t2_neon_cyan: 40 }), { name: 'QuotaExceededError' });
    assert.deepEqual(preview.stored(), record);

    const host = drawSetup(undefined, HOST);
    let debits = 0;
    host.storage.failWrites();
    await assert.rejects(
      host.store.save(fish('draw-a'), {}, async () => debits++),
      { name: 'QuotaExceededError' },
    );
    assert.equal(debits, 0);
    assert.deepEqual(host.changes, []);
  });

  test('a failing debit puts back the previous text, or removes a key there was none of', async () => {
    const refused = async () => {
      throw new Error('not_enough_ink');
    };
    for (const record of [undefined, { fish: [fish('draw-a', { name: 'old' })] }]) {
      const { store, storage, changes } = drawSetup(record, HOST);
      const before = storage.getItem(M22_SAVE);
      await assert.rejects(store.save(fish('draw-a', { name: 'new' }), { t2_neon_cyan: 5 }, refused), /not_enough_ink/);
      assert.equal(storage.getItem(M22_SAVE), before);
      assert.deepEqual(changes, []);
    }
  });

  test('a write that came in while the debit ran is kept; only this fish is undone', async () => {
    const { store, storage, stored } = drawSetup({ fish: [fish('draw-a', { name: 'old' })] }, HOST);
    const other = createDrawStore(storage, () => {}, HOST);
    const debit = async () => {
      await other.save(fish('draw-b'));
      throw new Error('not_enough_ink');
    };
    await assert.rejects(store.save(fish('draw-a', { name: 'new' }), {}, debit), /not_enough_ink/);
    assert.deepEqual(
      stored().fish.map((f) => [f.id, f.name]),
      [
        ['draw-a', 'old'],
        ['draw-b', 'draw-b'],
      ],
    );

    const fresh = drawSetup({ fish: [] }, HOST);
    const otherFresh = createDrawStore(fresh.storage, () => {}, HOST);
    const debitFresh = async () => {
      await otherFresh.setInTank('draw-z', false);
      await otherFresh.save(fish('draw-b'));
      throw new Error('offline');
    };
    await assert.rejects(fresh.store.save(fish('draw-z'), {}, debitFresh), /offline/);
    assert.deepEqual(
      fresh.stored().fish.map((f) => f.id),
      ['draw-b'],
    );

    // Another window saved new art for the fish meanwhile: that save is its own.
    const resaved = drawSetup({ fish: [] }, HOST);
    const otherResaved = createDrawStore(resaved.storage, () => {}, HOST);
    const debitResaved = async () => {
      await otherResaved.save(fish('draw-z', { png: pngUrl(300, 100) }));
      throw new Error('offline');
    };
    await assert.rejects(resaved.store.save(fish('draw-z'), {}, debitResaved), /offline/);
    assert.deepEqual(resaved.stored().fish, [fish('draw-z', { png: pngUrl(300, 100) })]);
  });

  test('with the host the earlier bag stays until the vault has taken it', async () => {
    const record = { brushPacks: 4, bag: { glow: 5000 }, fish: [] };
    let view = { starter_step: 0, brush_bag_migrated: false };
    const { store, stored } = drawSetup(record, { vault: () => view });
    await store.save(fish('draw-a'));
    assert.deepEqual(stored(), { fish: [fish('draw-a')], bag: { glow: 5000 } });
    view = { ...view, brush_bag_migrated: true };
    await store.setInTank('draw-a', false);
    assert.deepEqual(stored(), { fish: [fish('draw-a', { inTank: false })] });
    const unknown = drawSetup(record, { vault: true });
    await unknown.store.remove('draw-none');
    await unknown.store.save(fish('draw-a'));
    assert.deepEqual(unknown.stored().bag, { glow: 5000 });
  });

  test('setInTank and remove change one fish and report only real changes', async () => {
    const { store, stored, changes } = drawSetup({ fish: [fish('draw-a'), fish('draw-b'), { id: 'draw-b', size: 'huge' }] }, HOST);
    assert.equal(await store.setInTank('draw-a', false), true);
    assert.equal(await store.setInTank('draw-none', false), false);
    assert.equal(await store.remove('draw-b'), true);
    assert.equal(await store.remove('draw-b'), false);
    assert.deepEqual(stored().fish, [fish('draw-a', { inTank: false })]);
    assert.deepEqual(changes, ['draw', 'draw']);
    assert.deepEqual(
      store.read().fish.map((f) => f.id),
      ['draw-a'],
    );
  });
});

describe('saving a drawn plant', () => {
  const plantSetup = (items, fishRecord, options = HOST) => {
    const initial = {};
    if (items) initial[M24_PLANT_SAVE] = JSON.stringify({ version: 1, items });
    if (fishRecord) initial[M22_SAVE] = JSON.stringify(fishRecord);
    const storage = memoryStorage(initial);
    const changes = [];
    let clock = 1000;
    const store = createPlantStore(storage, (signal) => changes.push(signal), { ...options, now: () => clock++ });
    return { storage, changes, store, stored: () => JSON.parse(storage.getItem(M24_PLANT_SAVE)) };
  };

  test('a known plant keeps its flag and pose; a new one starts in the tank at its pose or the centre', async () => {
    const old = { ...plant('plant-a'), inTank: false, pose: { x: 2, z: 1, yaw: 0, scale: 2 }, updatedAt: 3 };
    const { store, stored, changes } = plantSetup([old]);
    await store.save(plant('plant-a', { inTank: true, pose: { x: 0, z: 0, yaw: 0, scale: 1 } }));
    await store.save(plant('plant-b', { pose: { x: -1, z: 1, yaw: 1, scale: 0.5 } }));
    await store.save(plant('plant-c'));
    assert.deepEqual(
      stored().items.map((p) => [p.id, p.inTank, p.pose, p.updatedAt]),
      [
        ['plant-a', false, { x: 2, z: 1, yaw: 0, scale: 2 }, 1000],
        ['plant-b', true, { x: -1, z: 1, yaw: 1, scale: 0.5 }, 1001],
        ['plant-c', true, { x: 0, z: 0, yaw: 0, scale: 1 }, 1002],
      ],
    );
    await store.setInTank('plant-c', false);
    assert.deepEqual(stored().items[2].updatedAt, 1003);
    assert.deepEqual(changes, ['draw-plant', 'draw-plant', 'draw-plant', 'draw-plant']);
  });

  test('the 21st plant is refused', async () => {
    const twenty = Array.from({ length: 20 }, (_, i) => ({ ...plant(`plant-${i}`), inTank: true, pose: { x: 0, z: 0, yaw: 0, scale: 1 }, updatedAt: 1 }));
    const { store } = plantSetup(twenty);
    await assert.rejects(store.save(plant('plant-new')), { name: 'RangeError', message: PLANT_LIMIT_REACHED });
  });

  test('in the preview the bag in the drawn-fish record pays; when that write fails the plant goes again', async () => {
    const fishRecord = { bag: { t2_neon_cyan: 100 }, fish: [fish('draw-a')] };
    const { store, storage } = plantSetup(null, fishRecord, {});
    await assert.rejects(store.save(plant('plant-a'), { t2_neon_cyan: 101 }), { message: BAG_TOO_SMALL });
    assert.equal(storage.getItem(M24_PLANT_SAVE), null);
    await store.save(plant('plant-a'), { t2_neon_cyan: 60 });
    assert.deepEqual(JSON.parse(storage.getItem(M22_SAVE)), { bag: { t2_neon_cyan: 40 }, fish: [fish('draw-a')] });

    const before = storage.getItem(M24_PLANT_SAVE);
    const realSet = storage.setItem;
    storage.setItem = (key, value) => {
      if (key === M22_SAVE) throw new DOMException('full', 'QuotaExceededError');
      realSet(key, value);
    };
    await assert.rejects(store.save(plant('plant-b'), { t2_neon_cyan: 10 }), { name: 'QuotaExceededError' });
    assert.equal(storage.getItem(M24_PLANT_SAVE), before);
    assert.deepEqual(JSON.parse(storage.getItem(M22_SAVE)).bag, { t2_neon_cyan: 40 });
  });

  test('a failing debit removes the new plant again', async () => {
    const { store, storage, changes } = plantSetup(null);
    await assert.rejects(
      store.save(plant('plant-a'), {}, async () => {
        throw new Error('not_enough_ink');
      }),
      /not_enough_ink/,
    );
    assert.equal(storage.getItem(M24_PLANT_SAVE), null);
    assert.deepEqual(changes, []);
  });
});

describe('reading again', () => {
  // Each step writes the record as another window would (or leaves it), then
  // reads it through the store: what the store answers is what a fresh read
  // of the stored text gives.
  test('the stores answer the record as stored now, whoever wrote it last', async () => {
    const { store, storage } = drawSetup({ fish: [fish('draw-a')] }, HOST);
    const plants = createPlantStore(storage, () => {}, { ...HOST, now: () => 5 });
    const steps = [
      ['as first stored', null],
      ['unchanged', null],
      ['another window renames the fish', { fish: [fish('draw-a', { name: 'other' })] }],
      ['a name of the same length', { fish: [fish('draw-a', { name: 'otter' })] }],
      ['a picture that no longer reads', { fish: [fish('draw-a', { png: 'data:image/png;base64,AAAA' })] }],
      ['a save of this window', 'save'],
      ['the record removed', 'remove'],
    ];
    for (const [what, step] of steps) {
      if (step === 'save') await store.save(fish('draw-b'));
      else if (step === 'remove') storage.removeItem(M22_SAVE);
      else if (step) storage.setItem(M22_SAVE, JSON.stringify(step));
      assert.deepEqual(store.read(), readDrawState(storage.getItem(M22_SAVE)), what);
    }
    for (const items of [[plant('plant-a', { inTank: true, pose: { x: 0, z: 0, yaw: 0, scale: 1 }, updatedAt: 1 })], []]) {
      storage.setItem(M24_PLANT_SAVE, JSON.stringify({ version: 1, items }));
      assert.deepEqual(plants.read(), readPlantState(storage.getItem(M24_PLANT_SAVE)));
    }
    assert.equal(plants.read().items.length, 0);
  });

  test('what a read answers can be changed without changing the next answer', () => {
    const { store } = drawSetup({ fish: [fish('draw-a')] }, HOST);
    const first = store.read();
    first.fish.push('stray');
    first.fish[0] = null;
    assert.deepEqual(
      store.read().fish.map((f) => f.id),
      ['draw-a'],
    );
  });
});
