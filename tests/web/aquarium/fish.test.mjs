import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { createDrawnFish } from '../../../web/aquarium/fish.js';

// The reconciliation yields a frame after every fourth fish.
globalThis.requestAnimationFrame ??= (done) => setTimeout(done, 0);

const record = (id, png = `png-${id}`) => ({ id, name: id, png, size: 'medium', inTank: true, fx: {} });

// A tank with a school that only keeps a list, and skins that fail for
// drawings whose image is "corrupt".
function fakeTank() {
  const prepared = [];
  const disposed = [];
  const inked = [];
  const tank = {
    state: { drawFish: [], tier: 'mini', scene: 'day', bounds: { minX: -2, maxX: 2, minY: 1, maxY: 7, minZ: -2, maxZ: 2 }, volume: { level: 7.96 } },
    U: { waterHue: { value: null }, clockTime: { value: 0 } },
    inkWater: null,
    swimming: [],
    school: {
      add: ({ entry }) => {
        const fish = { id: entry.record.id };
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
    ink: { register: (fish) => inked.push(fish.id), remove: () => {} },
  };
  return { tank, prepared, disposed, inked, ids: () => tank.swimming.map((f) => f.id) };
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
