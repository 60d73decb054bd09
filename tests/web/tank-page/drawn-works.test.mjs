// The drawn fish and plants the studio stores, handed to the renderer when
// they change: the first-fish hint, the tray's fish count, and a drawing
// the renderer refuses.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { STORAGE_KEYS } from '../../../web/lib/storage-keys.js';
import { syncDrawFish, syncDrawPlants } from '../../../web/tank-page/drawn-works.js';
import { createPage } from '../../../web/tank-page/page.js';
import { pngUrl } from '../../support/png-data-url.mjs';
import { callsTo, fakeRenderer, fakeSession, settle, tankPageGlobals } from '../../support/tank-page.mjs';

const ART = pngUrl(20, 10);
const fish = (id, inTank = true) => ({ id, name: id, png: ART, size: 'small', inTank, fx: {} });
const plant = (id, more = {}) => ({
  id,
  name: id,
  png: pngUrl(10, 30),
  fx: {},
  aspect: 0.33333,
  inTank: true,
  pose: { x: 0, z: 0, yaw: 0, scale: 1 },
  ...more,
});

function tankPage(t, { fishes = null, search = '', count = 0, rules = { set_tray_fish_count: { value: null } } } = {}) {
  const storage = fishes ? { [STORAGE_KEYS.drawFish]: JSON.stringify({ fish: fishes }) } : {};
  const globals = tankPageGlobals(t, { storage, search, rules });
  const page = createPage();
  page.session = fakeSession();
  page.tank = fakeRenderer({ inspect: () => ({ frame: 3, fish: { count } }) });
  const store = (list) => globals.storage.setItem(STORAGE_KEYS.drawFish, JSON.stringify({ fish: list }));
  return { ...globals, page, store };
}

describe('drawn fish', () => {
  test('the hint shows until a drawn fish swims in the tank; the qa address hides it always', async (t) => {
    const cases = [
      // what, stored fish, query, hint shown
      ['nothing stored', null, '', true],
      ['a fish out of the tank', [fish('draw-a', false)], '', true],
      ['a bad entry beside one in the tank', [{ id: 'draw-' }, 7, fish('draw-b')], '', false],
      ['qa', null, '?qa=1', false],
    ];
    for (const [what, fishes, search, shown] of cases) {
      await t.test(what, (tt) => {
        const { page } = tankPage(tt, { fishes, search });
        syncDrawFish(page);
        assert.equal(page.els.hint.hidden, !shown);
      });
    }
  });

  test('the renderer takes the fish in the tank once per change, and the tray hears how many swim', async (t) => {
    const { page, host, store } = tankPage(t, { fishes: [fish('draw-x'), fish('draw-y', false)], count: 4 });
    syncDrawFish(page);
    syncDrawFish(page);
    await settle();
    const [[handed]] = callsTo(page.tank, 'setDrawFish');
    assert.deepEqual(
      handed.map((f) => f.id),
      ['draw-x'],
    );
    assert.equal(callsTo(page.tank, 'setDrawFish').length, 1);
    assert.deepEqual(
      host.named('set_tray_fish_count').map((c) => c.args),
      [{ count: 4 }],
    );
    store([fish('draw-x'), fish('draw-y')]);
    syncDrawFish(page);
    await settle();
    assert.equal(callsTo(page.tank, 'setDrawFish').length, 2);
    assert.equal(host.named('set_tray_fish_count').length, 2);
  });

  test('a count that is not a positive whole number is told as 0', async (t) => {
    for (const count of [-1, 2.5, '3', undefined]) {
      await t.test(String(count), async (tt) => {
        const { page, host } = tankPage(tt, { fishes: [fish('draw-x')], count });
        syncDrawFish(page);
        await settle();
        assert.deepEqual(host.named('set_tray_fish_count')[0].args, { count: 0 });
      });
    }
  });

  test('a drawing the renderer refuses is shown, the tray still hears the count, and the next sync tries again', async (t) => {
    const { page, host } = tankPage(t, { fishes: [fish('draw-x')], count: 1 });
    page.tank = fakeRenderer({ inspect: () => ({ fish: { count: 1 } }), setDrawFish: () => Promise.reject(new Error('bad ink')) });
    syncDrawFish(page);
    await settle();
    assert.equal(page.els.error.textContent, 'Marevo：bad ink');
    assert.equal(host.named('set_tray_fish_count').length, 1);
    assert.equal(page.fishSignature, null);
    syncDrawFish(page);
    await settle();
    assert.equal(callsTo(page.tank, 'setDrawFish').length, 2);
  });

  test('without a host or a renderer the tray is told nothing', async (t) => {
    const { page, host } = tankPage(t, { fishes: [fish('draw-x')] });
    page.hasHost = false;
    syncDrawFish(page);
    page.tank = null;
    page.fishSignature = null;
    syncDrawFish(page);
    await settle();
    assert.deepEqual(host.named('set_tray_fish_count'), []);
    assert.equal(page.fishSignature, null);
  });

  test('a failing tray count is shown and the next count is still sent', async (t) => {
    const { page, host, store } = tankPage(t, { fishes: [fish('draw-x')], rules: { set_tray_fish_count: { error: 'no tray' } } });
    syncDrawFish(page);
    await settle();
    assert.equal(page.els.error.textContent, 'Marevo：no tray');
    store([fish('draw-z')]);
    syncDrawFish(page);
    await settle();
    assert.equal(host.named('set_tray_fish_count').length, 2);
  });
});

describe('drawn plants', () => {
  test('the plants in the tank with a picture, at most 20, handed over once per change', (t) => {
    const { page, storage } = tankPage(t);
    const items = [plant('draw-p1'), plant('draw-p2', { inTank: false }), plant('draw-p3', { png: 'data:text/html,<b>x</b>' })];
    for (let k = 0; k < 22; k++) items.push(plant(`draw-q${k}`));
    storage.setItem(STORAGE_KEYS.drawPlant, JSON.stringify({ version: 1, items }));
    syncDrawPlants(page);
    syncDrawPlants(page);
    const handed = callsTo(page.tank, 'setDrawPlants');
    assert.equal(handed.length, 1);
    assert.equal(handed[0][0].length, 20);
    assert.deepEqual(
      handed[0][0].slice(0, 2).map((p) => p.id),
      ['draw-p1', 'draw-q0'],
    );
    page.tank = null;
    assert.doesNotThrow(() => syncDrawPlants(page));
  });
});
