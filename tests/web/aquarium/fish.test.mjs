import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { createDrawnFish } from '../../../web/aquarium/fish.js';
import { toTankRoster } from '../../../web/game/store.js';

// The reconciliation yields a frame after every fourth fish.
globalThis.requestAnimationFrame ??= (done) => setTimeout(done, 0);

const record = (id, png = `png-${id}`) => ({ id, name: id, png, size: 'medium', inTank: true, fx: {} });
// Roster rows as the vault store hands them to the tank.
const roster = (...fish) => toTankRoster(fish.map(([id, speciesId, variantId = 'standard']) => ({ id, speciesId, variantId, location: 'tank' })));

// A tank with a school that only keeps a list, skins that fail for
// drawings whose image is "corrupt" and doodle skins that fail for the
// species named in `failing`.
function fakeTank() {
  const prepared = [];
  const disposed = [];
  const inked = [];
  const added = [];
  const failing = new Set();
  const tank = {
    state: {
      drawFish: [],
      roster: [],
      tier: 'mini',
      scene: 'day',
      bounds: { minX: -2, maxX: 2, minY: 1, maxY: 7, minZ: -2, maxZ: 2 },
      volume: { level: 7.96 },
    },
    U: { waterHue: { value: null }, clockTime: { value: 0 } },
    inkWater: null,
    swimming: [],
    school: {
      add: ({ entry, skin, slot }) => {
        const fish = { id: entry.record.id };
        added.push({ entry, skin, slot });
        tank.swimming.push(fish);
        return fish;
      },
      remove: (fish) => tank.swimming.splice(tank.swimming.indexOf(fish), 1),
    },
    skins: {
      prepare: async (r) => {
        prepared.push(r.id);
        if (r.png === 'corrupt') throw new Error('The drawing could not be decoded as an image');
        return { id: r.id, png: r.png };
      },
      dispose: (skin) => disposed.push(skin.id),
    },
    catalogSkins: {
      prepare: async (r) => {
        prepared.push(r.id);
        if (failing.has(r.species.id)) throw new Error(`Empty doodle: ${r.species.id}/${r.variant}`);
        return { id: r.id, texture: `doodle-${r.species.id}`, uvBounds: [0.1, 0.2, 0.9, 0.8], aspect: 0.52 };
      },
      dispose: (skin) => disposed.push(skin.id),
    },
    ink: { register: (fish) => inked.push(fish.id), remove: () => {} },
  };
  return { tank, prepared, disposed, inked, added, failing, ids: () => tank.swimming.map((f) => f.id) };
}

describe('drawn fish in the tank', () => {
  test('a corrupt drawing is reported once and the others swim', async () => {
    const t = fakeTank();
    const fish = createDrawnFish(t.tank, () => false);
    t.tank.state.drawFish = [record('draw-a'), record('draw-bad', 'corrupt'), record('draw-b')];
    await assert.rejects(fish.reconcile(), { message: 'The drawing could not be decoded as an image' });
    assert.deepEqual(t.ids(), ['draw-a', 'draw-b']);
    assert.deepEqual(t.inked, ['draw-a', 'draw-b']);
    assert.equal(fish.skipped, 1);

    // The same corrupt drawing is not tried or reported again.
    t.prepared.length = 0;
    t.tank.state.drawFish = [...t.tank.state.drawFish, record('draw-c')];
    assert.equal(await fish.reconcile(), 3);
    assert.deepEqual(t.prepared, ['draw-c']);

    // Mended, it joins.
    t.tank.state.drawFish = t.tank.state.drawFish.map((r) => (r.id === 'draw-bad' ? record('draw-bad') : r));
    assert.equal(await fish.reconcile(), 4);
    assert.equal(fish.skipped, 0);
  });

  test('a swimming fish whose new drawing fails keeps its old one', async () => {
    const t = fakeTank();
    const fish = createDrawnFish(t.tank, () => false);
    t.tank.state.drawFish = [record('draw-a')];
    await fish.reconcile();
    t.tank.state.drawFish = [record('draw-a', 'corrupt')];
    await assert.rejects(fish.reconcile());
    assert.deepEqual(t.ids(), ['draw-a']);
    assert.deepEqual(t.disposed, []);
  });
});

describe('catalog fish in the tank', () => {
  test("the roster swims beside the drawn fish, each with its row's body, tint, size, glow and doodle skin", async () => {
    const t = fakeTank();
    const fish = createDrawnFish(t.tank, () => false);
    t.tank.state.drawFish = [record('draw-a'), record('draw-b')];
    await fish.reconcile();
    t.tank.state.roster = roster(['c-tetra', 'neon-tetra', 'gilded'], ['c-koi', 'prism-koi'], ['c-unknown', 'no-such-fish']);
    assert.equal(await fish.reconcile(), 4);
    assert.deepEqual(t.ids(), ['draw-a', 'draw-b', 'c-tetra', 'c-koi']);
    assert.equal(fish.catalogCount, 2);
    const [tetra, koi] = t.added.slice(2);
    const traits = ({ entry, skin, slot }) => [
      entry.body.key,
      entry.preset,
      entry.tint,
      entry.effect,
      entry.scale,
      entry.zone,
      entry.schooling,
      skin.texture,
      skin.uvBounds,
      slot.x,
    ];
    // Slots count the drawn fish first, so theirs do not move.
    assert.deepEqual(traits(tetra), ['tetra', 'overtime', '#ffcc62', 2, 0.48, 'mid', true, 'doodle-neon-tetra', [0.1, 0.2, 0.9, 0.8], 0.57]);
    assert.deepEqual(traits(koi), ['betta', 'ranchu', '#f4dcff', 3, 0.92, 'top', false, 'doodle-prism-koi', [0.1, 0.2, 0.9, 0.8], -0.57]);
    // Catalog fish carry no ink effects; leaving the roster frees their skin.
    assert.deepEqual(t.inked, ['draw-a', 'draw-b']);
    t.tank.state.roster = roster(['c-koi', 'prism-koi']);
    assert.equal(await fish.reconcile(), 3);
    assert.deepEqual(t.disposed, ['c-tetra']);
  });

  test('the tank holds as many catalog fish as its tier, drawn fish beside them', async () => {
    const t = fakeTank();
    const fish = createDrawnFish(t.tank, () => false);
    t.tank.state.drawFish = [record('draw-a')];
    t.tank.state.roster = roster(...Array.from({ length: 12 }, (_, i) => [`c${i}`, 'guppy']));
    assert.equal(await fish.reconcile(), 11);
    assert.equal(fish.catalogCount, 10);
    assert.ok(!t.ids().includes('c10'));
    t.tank.state.tier = 'large';
    assert.equal(await fish.reconcile(), 13);
    assert.equal(t.tank.state.wanted, 13);
  });

  test('a doodle that cannot be made leaves the tank as it was, and later jobs still run', async () => {
    const t = fakeTank();
    const fish = createDrawnFish(t.tank, () => false);
    t.tank.state.drawFish = [record('draw-a')];
    t.tank.state.roster = roster(['c-old', 'guppy']);
    await fish.reconcile();
    t.failing.add('betta');
    t.tank.state.drawFish = [record('draw-b')];
    t.tank.state.roster = roster(['c-new', 'guppy'], ['c-bad', 'betta']);
    await assert.rejects(fish.reconcile(), { message: 'Empty doodle: betta/standard' });
    assert.deepEqual(t.ids(), ['draw-a', 'c-old']);
    // The skins made for the job are freed; nothing that swam was.
    assert.deepEqual(t.disposed.sort(), ['c-new', 'draw-b']);
    // The next job leaves the failed doodle out until it changes.
    t.disposed.length = 0;
    assert.equal(await fish.reconcile(), 2);
    assert.deepEqual(t.ids(), ['draw-b', 'c-new']);
    assert.equal(fish.skipped, 1);
    t.tank.state.roster = roster(['c-new', 'guppy'], ['c-bad', 'betta', 'gilded']);
    t.failing.clear();
    assert.equal(await fish.reconcile(), 3);
    assert.equal(fish.skipped, 0);
  });

  test('one job per change, each reading the roster when it runs', async () => {
    const t = fakeTank();
    const fish = createDrawnFish(t.tank, () => false);
    t.tank.state.roster = roster(['c1', 'guppy']);
    const first = fish.reconcile();
    t.tank.state.roster = roster(['c1', 'guppy'], ['c2', 'betta']);
    const second = fish.reconcile();
    assert.deepEqual(await Promise.all([first, second]), [2, 2]);
    // Each fish's doodle was made once.
    assert.deepEqual(t.prepared.sort(), ['c1', 'c2']);
  });
});
