import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { createGachaStore, toTankRoster } from '../../../web/game/store.js';
import { memoryStorage } from '../../support/memory-storage.mjs';
import { fishRow, vaultView } from '../../support/vault-view.mjs';

const DISPLAY_KEY = 'marevo.m2.presentation.v1';

// A store over a vault that answers `view` (a value or a function of the
// call count); `shown` is the stored display list.
function storeOver(view, { shown, storage = memoryStorage(shown === undefined ? {} : { [DISPLAY_KEY]: JSON.stringify(shown) }), ...options } = {}) {
  const calls = [];
  const invoke = (name, args) => {
    calls.push([name, args]);
    return Promise.resolve(typeof view === 'function' ? view(calls.length) : structuredClone(view));
  };
  return { store: createGachaStore({ mode: 'native', invoke, storage, shared: true, ...options }), calls, storage };
}

const ids = (list) => list.map((f) => f.id);
const elevenOvertime = () => Array.from({ length: 11 }, (_, i) => fishRow(`f${i}`, 'overtime_fish'));

describe('catalog fish store: the vault view', () => {
  test('without a command function the vault cannot be reached', () => {
    for (const options of [{}, { invoke: 'vault_get_state' }, { mode: 'sandbox', invoke: () => null }]) {
      assert.throws(() => createGachaStore(options), { code: 'NATIVE_UNAVAILABLE', message: '无法连接封闭金库' });
    }
  });

  test('an empty view: an empty collection in the mini tank and the vault’s flags', async () => {
    for (const [onboarding_done, starter_available] of [
      [false, true],
      [true, false],
    ]) {
      const { store, calls } = storeOver(vaultView({ onboarding_done, starter_available, free_packs: 2, typing_progress: 120 }));
      const inventory = await store.refreshSnapshot();
      assert.deepEqual(calls, [['vault_get_state', {}]]);
      assert.equal(inventory.onboarded, onboarding_done);
      assert.equal(inventory.starterAvailable, starter_available);
      assert.deepEqual([inventory.capacity, inventory.currentTier, inventory.tankCount, inventory.tankFish, inventory.albumFish], [10, 'mini', 0, [], []]);
      assert.deepEqual([inventory.pendingPacks, inventory.typingProgress, inventory.typingTarget], [2, 120, 5000]);
      assert.deepEqual(inventory.collectionProgress, { unlocked: 0, total: 36 });
      assert.deepEqual(inventory.variantProgress, { unlocked: 0, total: 144 });
      assert.deepEqual(inventory.pityState, { rare: 0, epic: 0, legendary: 0 });
      assert.equal(store.canDevAddKeys(), false);
      assert.equal(store.getCapacity(), 10);
      assert.deepEqual(store.getInventory(), inventory);
    }
  });

  test('a golden overtime fish swims as a gilded neon tetra with the gold effect', async () => {
    const { store } = storeOver(vaultView({ fish: [fishRow('x1', 'overtime_fish', 'golden')] }), { shown: ['x1'] });
    const inventory = await store.refreshSnapshot();
    assert.deepEqual(inventory.tankFish, [{ id: 'x1', speciesId: 'neon-tetra', variantId: 'gilded', location: 'tank' }]);
    assert.deepEqual(inventory.unlockedSpecies, ['neon-tetra']);
    assert.deepEqual(inventory.unlockedVariants, { 'neon-tetra': ['gilded'] });
    const [row] = toTankRoster(store.tankFish());
    assert.deepEqual(
      [row.id, row.catalogSpecies.id, row.variant.id, row.species, row.tint, row.baseVfx, row.vfx],
      ['x1', 'neon-tetra', 'gilded', 'overtime', '#ffcc62', 'none', 'gold'],
    );
  });

  test('views the store refuses, and the state it keeps meanwhile', async () => {
    const unknownFish = { code: 'INVALID_VAULT_FISH', message: '金库返回了未知的标本' };
    const badView = { code: 'INVALID_VAULT_STATE', message: '金库返回了无效的存档' };
    const badSet = { code: 'INVALID_VAULT_STATE', message: '金库返回了无效的标本集合' };
    const cases = [
      ['a rarity the catalog disagrees with', { fish: [fishRow('a', 'overtime_fish', 'normal', 'rare')] }, unknownFish],
      ['an unknown species', { fish: [fishRow('a', 'goldfish_deluxe')] }, unknownFish],
      ['an unknown variant', { fish: [fishRow('a', 'overtime_fish', 'shiny')] }, unknownFish],
      ['a fish id that is not a string', { fish: [{ ...fishRow('a', 'overtime_fish'), id: 7 }] }, unknownFish],
      ['a fish that is not a record', { fish: [null] }, unknownFish],
      ['typing_target 0', { typing_target: 0 }, badView],
      ['typing_target above 5000', { typing_target: 5001, typing_progress: 0 }, badView],
      ['typing_progress at the target', { typing_target: 300, typing_progress: 300 }, badView],
      ['a fractional typing_progress', { typing_progress: 1.5 }, badView],
      ['negative free_packs', { free_packs: -1 }, badView],
      ['free_packs beyond a safe integer', { free_packs: 2 ** 53 }, badView],
      ['fish that is not a list', { fish: {} }, badView],
      ['two fish with one id', { fish: [fishRow('a', 'overtime_fish'), fishRow('a', 'shy_shrimp')] }, badSet],
      ['a blank fish id', { fish: [fishRow('  ', 'overtime_fish')] }, badSet],
    ];
    for (const [name, extra, error] of cases) {
      let round = 0;
      const { store } = storeOver(() => (++round === 1 ? vaultView({ fish: [fishRow('keep', 'shy_shrimp')], free_packs: 1 }) : vaultView(extra)));
      await store.refreshSnapshot();
      const before = store.getState();
      await assert.rejects(store.refreshSnapshot(), error, name);
      assert.deepEqual(store.getState(), before, name);
    }
    for (const reply of [null, 'Tampered', []]) {
      const { store } = storeOver(reply);
      await assert.rejects(store.refreshSnapshot(), badView);
    }
  });

  test('a failing command is the refresh’s failure, and the next call still runs', async () => {
    let round = 0;
    const invoke = () => (++round === 1 ? Promise.reject('Tampered') : Promise.resolve(vaultView()));
    const store = createGachaStore({ invoke, storage: memoryStorage() });
    await assert.rejects(store.refreshSnapshot(), (error) => error === 'Tampered');
    assert.equal((await store.refreshSnapshot()).capacity, 10);
  });

  test('refreshes wait for the one before: never two vault calls at once', async () => {
    let running = 0;
    let most = 0;
    const releases = [];
    const invoke = () => {
      running += 1;
      most = Math.max(most, running);
      return new Promise((done) => releases.push(() => done(vaultView()))).finally(() => {
        running -= 1;
      });
    };
    const store = createGachaStore({ invoke, storage: memoryStorage() });
    const all = Promise.all([store.refreshSnapshot(), store.refreshSnapshot(), store.refreshSnapshot()]);
    for (let i = 0; i < 3; i++) {
      while (releases.length === 0) await new Promise((done) => setImmediate(done));
      releases.shift()();
    }
    await all;
    assert.equal(most, 1);
  });
});

describe('catalog fish store: tank and album', () => {
  test('eleven shown fish: ten swim in the mini tank, the large tank takes all, an unknown tier keeps the current one', async () => {
    const { store } = storeOver(vaultView({ fish: elevenOvertime() }), { shown: elevenOvertime().map((f) => f.id) });
    let inventory = await store.refreshSnapshot();
    assert.deepEqual(ids(inventory.tankFish), ['f0', 'f1', 'f2', 'f3', 'f4', 'f5', 'f6', 'f7', 'f8', 'f9']);
    assert.deepEqual(ids(inventory.albumFish), ['f10']);

    inventory = store.setDisplayTier('large');
    assert.deepEqual([inventory.currentTier, inventory.capacity, inventory.tankCount, inventory.albumFish], ['pro', 25, 11, []]);
    for (const unknown of ['huge', undefined, '__proto__']) {
      inventory = store.setDisplayTier(unknown);
      assert.deepEqual([inventory.currentTier, inventory.tankCount], ['pro', 11]);
    }
    // A refresh keeps the tier the tank shows.
    assert.equal((await store.refreshSnapshot()).tankCount, 11);
    assert.equal(store.setDisplayTier('wallpaper').capacity, 50);
    assert.deepEqual(ids(store.setDisplayTier('mini').albumFish), ['f10']);
  });

  test('only fish whose ids are shown swim; a malformed display list shows none', async () => {
    const fish = [fishRow('a', 'overtime_fish'), fishRow('b', 'shy_shrimp'), fishRow('c', 'fortune_koi', 'prism', 'legendary')];
    const cases = [
      ['["c", 5, null, "a", "gone"]', ['a', 'c']],
      ['not json', []],
      ['{"a": true}', []],
      [null, []],
    ];
    for (const [text, swimming] of cases) {
      const storage = memoryStorage(text === null ? {} : { [DISPLAY_KEY]: text });
      const { store } = storeOver(vaultView({ fish }), { storage });
      const inventory = await store.refreshSnapshot();
      assert.deepEqual(ids(inventory.tankFish), swimming, String(text));
      assert.equal(inventory.tankFish.length + inventory.albumFish.length, 3);
    }
  });

  test('a display list changed by the other window is read on the next refresh', async () => {
    const { store, storage } = storeOver(vaultView({ fish: elevenOvertime() }), { shown: ['f1'] });
    assert.deepEqual(ids((await store.refreshSnapshot()).tankFish), ['f1']);
    storage.setItem(DISPLAY_KEY, JSON.stringify(['f4', 'f2']));
    assert.deepEqual(ids((await store.refreshSnapshot()).tankFish), ['f2', 'f4']);
  });

  test('subscribers, onChange and the tank adapter hear every change; copies only', async () => {
    const heard = [];
    const changes = [];
    const rosters = [];
    const tank = { setFishRoster: (rows) => rosters.push(rows.map((r) => [r.id, r.species])) };
    const { store } = storeOver(vaultView({ fish: elevenOvertime() }), { shown: ['f0'], tank, onChange: (inv) => changes.push(inv.tankCount) });
    const stop = store.subscribe((inventory) => heard.push(inventory.capacity));
    const inventory = await store.refreshSnapshot();
    inventory.tankFish.push({ id: 'mine' });
    store.tankFish().push({ id: 'mine' });
    store.getState().fish.length = 0;
    assert.equal(store.getInventory().tankCount, 1);
    store.setDisplayTier('large');
    // Nothing changes: nobody is told.
    store.setDisplayTier('large');
    stop();
    store.setDisplayTier('mini');
    await new Promise((done) => setImmediate(done));
    assert.deepEqual(heard, [10, 25]);
    assert.deepEqual(changes, [1, 1, 1]);
    assert.deepEqual(rosters, [[['f0', 'overtime']], [['f0', 'overtime']], [['f0', 'overtime']]]);
  });
});

describe('tank roster rows', () => {
  test('the renderer body, tint and effect of each kind of fish; unknown species are left out', () => {
    const fish = [
      ['a', 'shy-shrimp', 'standard'],
      ['b', 'gold-dragon', 'heterochromatic'],
      ['c', 'prism-koi', 'rainbow'],
      ['d', 'betta', 'standard'],
      ['e', 'mint-glasscat', 'gilded'],
      ['f', 'redwhite-koi', 'standard'],
      ['g', 'no-such-fish', 'standard'],
      ['h', 'betta', 'no-such-variant'],
    ].map(([id, speciesId, variantId]) => ({ id, speciesId, variantId, location: 'tank', extra: 1 }));
    const rows = toTankRoster([...fish, null, 'x']);
    assert.deepEqual(
      rows.map((r) => [r.id, r.species, r.tint, r.baseVfx, r.vfx, r.location, r.extra]),
      [
        ['a', 'shrimp', '#f4aa92', 'none', 'none', 'tank', 1],
        ['b', 'tetra', '#c2a4ee', 'gold', 'gold', 'tank', 1],
        ['c', 'ranchu', '#f4dcff', 'prism_trail', 'prism_trail', 'tank', 1],
        ['d', 'betta', '#ffcf88', 'aura', 'aura', 'tank', 1],
        ['e', 'tetra', '#ffcc62', 'none', 'gold', 'tank', 1],
        ['f', 'ranchu', '#f9eddb', 'aura', 'aura', 'tank', 1],
      ],
    );
    assert.deepEqual(toTankRoster('not a list'), []);
  });
});
