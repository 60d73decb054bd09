import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { MAX_ITEM_ID } from '../../../web/game/aquascape.js';
import { NOT_ENOUGH_COINS, createDecorStore, drawPackKind, rarityFor } from '../../../web/game/decor-store.js';
import { DECOR } from '../../../web/game/decor.js';
import { memoryStorage } from '../../support/memory-storage.mjs';

const KEY = 'marevo.m25.aquascape.v2';
const PLANT_KEY = 'marevo.m24.draw-plant.v1';

const stored = (storage) => JSON.parse(storage.getItem(KEY));
const withRecord = (record) => memoryStorage({ [KEY]: JSON.stringify(record) });
const sharedStore = (storage, random = () => 0) => createDecorStore({ storage, shared: true, random });

function recorder(store) {
  const events = [];
  store.subscribe((event) => events.push(event));
  return events;
}

// A record of one rock and the three items of a pack, two of them shown.
function packRecord(shown) {
  return {
    coins: 40,
    items: [
      { id: 1, kind: 'seiryu_rock_s', pose: { x: 0, z: 0, yaw: 0, scale: 1 } },
      { id: 2, kind: 'moss_ball', pose: null },
      { id: 3, kind: 'coral_branch', pose: null },
      { id: 4, kind: 'pearl_clam', pose: null },
    ],
    pending: { ids: [2, 3, 4], shown },
  };
}

describe('reading the record', () => {
  test('nothing stored reads as the starting scape, its poses on the sand', () => {
    const data = sharedStore(memoryStorage()).read();
    assert.equal(data.items.length, 6);
    assert.equal(data.coins, 500);
    assert.equal(data.nextId, 7);
    assert.equal(data.pending, null);
    assert.deepEqual(
      data.items.map((item) => item.id),
      [1, 2, 3, 4, 5, 6],
    );
    const byKind = (kind) => data.items.find((item) => item.kind === kind).pose;
    // Stored at x −1.05 and −1.5 with scale 1.4: the edges at that scale are 0.9 and 1.42.
    assert.equal(byKind('azalea_driftwood').x, -0.9);
    assert.equal(byKind('vallisneria_tuft').x, -1.42);
    assert.ok(data.items.every((item) => item.pose !== null));
  });

  test('bad items are dropped, coins are clamped, a bad pending pack is none', () => {
    const cases = [
      // stored fields, expected ids, coins, pending
      [{ coins: 1234.9, items: [{ id: 3, kind: 'moss_ball' }] }, [3], 1234, null],
      [{ coins: -5, items: [] }, [], 0, null],
      [{ coins: 5e9, items: [] }, [], 1_000_000, null],
      [{ coins: '700', items: [] }, [], 0, null],
      [
        {
          coins: 10,
          items: [
            { id: 0, kind: 'moss_ball' },
            { id: 1.5, kind: 'moss_ball' },
            { id: MAX_ITEM_ID + 1, kind: 'moss_ball' },
            { id: '4', kind: 'moss_ball' },
            { id: 5, kind: 'drawn_plant' },
            { id: 6, kind: 'toString' },
            { id: 7, kind: 'moss_ball' },
            { id: 7, kind: 'pearl_clam' },
            { id: MAX_ITEM_ID, kind: 'pearl_clam' },
          ],
        },
        [7, MAX_ITEM_ID],
        10,
        null,
      ],
      // One of the pack's ids is missing.
      [{ ...packRecord(1), items: packRecord(1).items.slice(0, 3) }, [1, 2, 3], 40, null],
      [{ ...packRecord(1), pending: { ids: [2, 2, 3], shown: 0 } }, [1, 2, 3, 4], 40, null],
      [{ ...packRecord(1), pending: { ids: [2, 3, 4], shown: 4 } }, [1, 2, 3, 4], 40, null],
      [{ ...packRecord(1), pending: { ids: [2, 3], shown: 0 } }, [1, 2, 3, 4], 40, null],
      [packRecord(1), [1, 2, 3, 4], 40, { ids: [2, 3, 4], shown: 1 }],
    ];
    for (const [record, ids, coins, pending] of cases) {
      const data = sharedStore(withRecord(record)).read();
      const label = JSON.stringify(record);
      assert.deepEqual(
        data.items.map((item) => item.id),
        ids,
        label,
      );
      assert.equal(data.coins, coins, label);
      assert.deepEqual(data.pending, pending, label);
      assert.equal(data.nextId, ids.length ? Math.max(...ids) + 1 : 1, label);
    }
  });

  test('a stored coin count that is not a finite number reads as 0', () => {
    // JSON cannot hold NaN; a record written by hand or by another build can hold text or null.
    for (const coins of [null, 'NaN', {}, [], true]) {
      assert.equal(sharedStore(withRecord({ coins, items: [] })).read().coins, 0, JSON.stringify(coins));
    }
    // A number too large for a double parses as Infinity.
    for (const text of ['1e999', '-1e999']) {
      assert.equal(sharedStore(memoryStorage({ [KEY]: `{"coins": ${text}, "items": []}` })).read().coins, 0, text);
    }
    const store = createDecorStore({ storage: null });
    const data = store.read();
    data.coins = NaN;
    // The copy handed out is the caller's: the store keeps its own.
    assert.equal(store.read().coins, 500);
  });

  test('unreadable text, a record without items or failing storage keep the data held', () => {
    const storage = withRecord({ coins: 77, items: [{ id: 9, kind: 'moss_ball', pose: null }] });
    const store = sharedStore(storage);
    for (const bad of ['{not json', '[]', '{"coins": 5}', 'null']) {
      storage.items.set(KEY, bad);
      assert.deepEqual(store.read().items, [{ id: 9, kind: 'moss_ball', pose: null }], bad);
      assert.equal(store.read().coins, 77, bad);
    }
    storage.getItem = () => {
      throw new Error('SecurityError');
    };
    assert.equal(store.read().coins, 77);
    // A store whose first read fails starts from the default.
    assert.equal(sharedStore(storage).read().items.length, 6);
  });

  test('a decor pose: yaw held within a half turn, scale and position within the sand', () => {
    const cases = [
      // stored pose, expected pose
      [
        { x: 0, z: 0, yaw: 4, scale: 1 },
        { x: 0, z: 0, yaw: Math.PI, scale: 1 },
      ],
      [
        { x: 0, z: 0, yaw: -9, scale: 1 },
        { x: 0, z: 0, yaw: -Math.PI, scale: 1 },
      ],
      [
        { x: 9, z: -9, yaw: 0, scale: 1 },
        { x: 1.81, z: -1.81, yaw: 0, scale: 1 },
      ],
      [
        { x: 'a', z: null, yaw: 'b', scale: 'c' },
        { x: 0, z: 0, yaw: 0, scale: 1 },
      ],
      [
        { x: 5, z: 0, yaw: 0, scale: 3 },
        { x: 1.66, z: 0, yaw: 0, scale: 1.4 },
      ],
      [{}, { x: 0, z: 0, yaw: 0, scale: 1 }],
    ];
    for (const [pose, expected] of cases) {
      const data = sharedStore(withRecord({ coins: 0, items: [{ id: 1, kind: 'moss_ball', pose }] })).read();
      assert.deepEqual(data.items[0].pose, expected, JSON.stringify(pose));
    }
  });
});

describe('coins and packs', () => {
  test('credit counts positive safe integers up to the cap; at the cap nothing happens', () => {
    const storage = withRecord({ coins: 999_990, items: [] });
    const store = sharedStore(storage);
    const events = recorder(store);
    for (const bad of [0, -3, 1.5, NaN, '5', Number.MAX_SAFE_INTEGER + 1]) assert.equal(store.credit(bad), false, String(bad));
    assert.equal(store.credit(4), true);
    assert.equal(stored(storage).coins, 999_994);
    assert.equal(store.credit(50), true);
    assert.equal(store.read().coins, 1_000_000);
    const writes = storage.writes;
    assert.equal(store.credit(5), false);
    assert.deepEqual(events, ['coins', 'coins']);
    assert.equal(storage.writes, writes);
  });

  test('buying below the price refuses and keeps everything', () => {
    const storage = withRecord({ coins: 499, items: [] });
    const store = sharedStore(storage);
    const events = recorder(store);
    assert.throws(() => store.buy(), { message: NOT_ENOUGH_COINS });
    assert.equal(NOT_ENOUGH_COINS, '鱼币不足。');
    assert.deepEqual(store.read(), { coins: 499, items: [], nextId: 1, pending: null });
    assert.deepEqual(events, []);
  });

  test('a pack takes 500 coins, adds three locked items, and opens card by card', () => {
    const storage = withRecord({ coins: 1200, items: [{ id: 4, kind: 'moss_ball', pose: null }] });
    const rolls = [0.1, 0.5, 0.7, 0.2, 0.95, 0.99];
    const store = sharedStore(storage, () => rolls.shift());
    const events = recorder(store);
    assert.deepEqual(store.buy(), [5, 6, 7]);
    const record = stored(storage);
    assert.equal(record.coins, 700);
    assert.equal(record.nextId, 8);
    assert.deepEqual(record.pending, { ids: [5, 6, 7], shown: 0 });
    assert.ok(record.items.slice(1).every((item) => item.pose === null));
    // r 10 → common, r 70 → rare, r 95 → epic; then the kind within it.
    assert.deepEqual(
      record.items.slice(1).map((item) => DECOR[item.kind].rarity),
      ['common', 'rare', 'epic'],
    );
    // A second pack waits for the first.
    assert.equal(store.buy(), null);
    assert.equal(store.read().coins, 700);
    // Locked items cannot be placed; revealed ones can.
    assert.equal(store.place(5), false);
    assert.equal(store.finish(), false, 'not all shown yet');
    assert.equal(store.reveal(), true);
    assert.equal(store.place(5), true);
    assert.equal(store.place(6), false);
    assert.equal(store.reveal(), true);
    assert.equal(store.reveal(), true);
    assert.equal(store.reveal(), false);
    assert.equal(store.finish(), true);
    assert.equal(stored(storage).pending, null);
    assert.deepEqual(events, ['pack', 'pack', { place: 5 }, 'pack', 'pack', 'pack']);
  });

  test('rarity edges', () => {
    const cases = [
      [0, 'common'],
      [61.999, 'common'],
      [62, 'rare'],
      [87.999, 'rare'],
      [88, 'epic'],
      [97.999, 'epic'],
      [98, 'legendary'],
      [99.999, 'legendary'],
    ];
    for (const [r, rarity] of cases) assert.equal(rarityFor(r), rarity, String(r));
    // The kind is chosen uniformly within the rarity: both legendary kinds occur.
    const kinds = new Set(
      [0.5, 0.0, 0.99].map((second) =>
        drawPackKind(
          (
            (values) => () =>
              values.shift()
          )([0.99, second]),
        ),
      ),
    );
    assert.deepEqual([...kinds].sort(), ['cat_jade_statue', 'pearl_clam']);
  });

  test('a pack whose ids would pass the largest id is refused and the coins are kept', () => {
    for (const top of [MAX_ITEM_ID, MAX_ITEM_ID - 1, MAX_ITEM_ID - 2]) {
      const storage = withRecord({ coins: 800, items: [{ id: top, kind: 'moss_ball', pose: null }] });
      const store = sharedStore(storage);
      assert.throws(() => store.buy(), /编号/, String(top));
      assert.equal(store.read().coins, 800);
      assert.equal(store.read().pending, null);
    }
    // With room for exactly three more ids the pack is sold, and reads back whole.
    const storage = withRecord({ coins: 800, items: [{ id: MAX_ITEM_ID - 3, kind: 'moss_ball', pose: null }] });
    assert.deepEqual(sharedStore(storage).buy(), [MAX_ITEM_ID - 2, MAX_ITEM_ID - 1, MAX_ITEM_ID]);
    const again = sharedStore(storage).read();
    assert.equal(again.items.length, 4);
    assert.equal(again.coins, 300);
    assert.deepEqual(again.pending, { ids: [MAX_ITEM_ID - 2, MAX_ITEM_ID - 1, MAX_ITEM_ID], shown: 0 });
  });
});

describe('placing and adjusting', () => {
  test('place refuses a placed, missing or locked item and changes nothing', () => {
    const storage = withRecord(packRecord(1));
    const store = sharedStore(storage);
    const events = recorder(store);
    const before = storage.getItem(KEY);
    for (const id of [1, 99, 3, 4, '2']) assert.equal(store.place(id), false, String(id));
    assert.equal(storage.getItem(KEY), before);
    assert.deepEqual(events, []);
  });

  test('place picks the roomiest spot, a little to the front, near the centre line', () => {
    // Nothing placed: every spot has endless room; z nearest 0.55 wins, then |x| smallest.
    const empty = sharedStore(withRecord({ coins: 0, items: [{ id: 1, kind: 'moss_ball', pose: null }] }));
    assert.equal(empty.place(1), true);
    assert.deepEqual(empty.read().items[0].pose, { x: 0, z: 0.48, yaw: 0, scale: 1 });

    // A drawn plant in the tank counts as well as the decor.
    const plant = { id: 'plant-a', png: 'data:image/png;base64,AA', inTank: true, aspect: 1, pose: { x: 0, z: 0.48, yaw: 0, scale: 1 } };
    const storage = withRecord({ coins: 0, items: [{ id: 1, kind: 'moss_ball', pose: null }] });
    storage.items.set(PLANT_KEY, JSON.stringify({ version: 1, items: [plant] }));
    const store = sharedStore(storage);
    assert.equal(store.place(1), true);
    const pose = store.read().items[0].pose;
    assert.ok(Math.hypot(pose.x, pose.z - 0.48) - 0.42 - 0.39 >= 0.035, JSON.stringify(pose));
  });

  test('the starting scape with its driftwood put away takes the driftwood back', () => {
    const store = sharedStore(memoryStorage());
    const driftwood = store.read().items.find((item) => item.kind === 'azalea_driftwood');
    assert.equal(store.stow(driftwood.id), true);
    assert.equal(store.place(driftwood.id), true);
    const items = store.read().items;
    const back = items.find((item) => item.id === driftwood.id).pose;
    for (const other of items.filter((item) => item.id !== driftwood.id)) {
      const room = Math.hypot(back.x - other.pose.x, back.z - other.pose.z) - DECOR[other.kind].radius * other.pose.scale - DECOR.azalea_driftwood.radius;
      assert.ok(room >= 0.035, `${other.kind}: ${room}`);
    }
  });

  test('a full floor has no spot: place answers false', () => {
    const items = [];
    let id = 1;
    for (const x of [-1.6, -0.8, 0, 0.8, 1.6])
      for (const z of [-1.6, -0.8, 0, 0.8, 1.6]) items.push({ id: id++, kind: 'pearl_clam', pose: { x, z, yaw: 0, scale: 1.4 } });
    items.push({ id, kind: 'moss_ball', pose: null });
    const store = sharedStore(withRecord({ coins: 0, items }));
    assert.equal(store.place(id), false);
    assert.equal(store.read().items.at(-1).pose, null);
  });

  test('adjust keeps the pose on the sand; stow takes it off; both are written', () => {
    const storage = withRecord(packRecord(3));
    const store = sharedStore(storage);
    const events = recorder(store);
    assert.equal(store.adjust(1, { x: 9, yaw: 4, scale: 1.4 }), true);
    assert.deepEqual(stored(storage).items[0].pose, { x: 1.38, z: 0, yaw: Math.PI, scale: 1.4 });
    assert.equal(store.adjust(1, { x: 9 }), false, 'no change');
    assert.equal(store.adjust(2, { x: 0 }), false, 'not placed');
    assert.equal(store.stow(1), true);
    assert.equal(stored(storage).items[0].pose, null);
    assert.equal(store.stow(1), false);
    assert.deepEqual(events, [{ adjust: 1 }, 'layout']);
  });

  test('a shared store reads the other window first; an unshared one writes only on flush', () => {
    const storage = withRecord(packRecord(3));
    const mine = sharedStore(storage);
    const theirs = sharedStore(storage);
    theirs.adjust(1, { x: 0.5 });
    mine.credit(2);
    const record = stored(storage);
    assert.equal(record.items[0].pose.x, 0.5);
    assert.equal(record.coins, 42);

    const quiet = createDecorStore({ storage, shared: false });
    const writes = storage.writes;
    quiet.credit(1);
    quiet.stow(1);
    assert.equal(storage.writes, writes);
    quiet.flush();
    assert.equal(stored(storage).items[0].pose, null);
  });

  test('failed writes are swallowed and the data stays in memory', () => {
    const storage = withRecord(packRecord(3));
    const store = sharedStore(storage);
    storage.setItem = () => {
      throw new Error('QuotaExceededError');
    };
    assert.equal(store.credit(5), true);
    assert.equal(store.read().coins, 45);
    store.flush();
  });

  test('reload: remote events carry place and topic; a throwing subscriber does not stop the others', () => {
    const storage = withRecord(packRecord(3));
    const store = sharedStore(storage);
    const events = [];
    const original = console.error;
    console.error = () => {};
    try {
      store.subscribe(() => {
        throw new Error('listener');
      });
      const stop = store.subscribe((event) => events.push(event));
      store.reload({ remote: true, place: 3, topicChanged: true });
      store.reload({ remote: true });
      store.reload();
      stop();
      store.reload();
    } finally {
      console.error = original;
    }
    assert.deepEqual(events, [{ remote: true, place: 3, topicChanged: true }, { remote: true, place: null, topicChanged: false }, 'layout']);
  });
});
