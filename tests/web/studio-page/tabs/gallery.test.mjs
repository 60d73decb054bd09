import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { fakeDocument } from '../../../support/fake-dom.mjs';
import { INK_BY_ID, INK_CATALOG } from '../../../../web/fish-lab/ink-catalog.js';
import { galleryRows } from '../../../../web/fish-lab/draw-board/gallery-rows.js';
import { counters, fillText, floorRows, readRows, useButton } from '../../../../web/studio-page/tabs/gallery/floors.js';
import { mountGallery } from '../../../../web/studio-page/tabs/gallery.js';

const settle = () => new Promise((done) => setImmediate(done));
const FULL = INK_CATALOG.bottleCapacity;

// Rows as the board makes them, from a bag and the unlocked inks.
const boardRows = ({ bag = {}, consumed = {}, unlocked = [], works = [] } = {}) => galleryRows({ bag, consumed, unlocked: new Set(unlocked), works });

describe('floors and counters', () => {
  test('two starter inks are 2 of every catalog ink; emptied bottles add up and count as collected', () => {
    const starters = readRows(boardRows({ bag: { t1_pearl_aqua: FULL, t3_star_cyan: FULL }, unlocked: ['t1_pearl_aqua', 't3_star_cyan'] }));
    assert.deepEqual(counters(starters), { collected: 2, total: 39, emptied: 0 });
    assert.equal(INK_CATALOG.inks.length, 39);
    const used = readRows(boardRows({ consumed: { t2_neon_pink: 2 * FULL, t1_pearl_aqua: FULL }, unlocked: ['t1_pearl_aqua'] }));
    assert.deepEqual(counters(used), { collected: 2, total: 39, emptied: 3 }, 'an ink emptied but no longer owned still counts');
  });

  test('the low floor holds tiers 1-4 in catalog order, the high floor tiers 7, 6, then 5', () => {
    const rows = readRows(boardRows());
    const tiers = (floor) => floorRows(rows, floor).map((row) => INK_BY_ID[row.inkId].tier);
    assert.deepEqual([...new Set(tiers('low'))], [1, 2, 3, 4]);
    assert.equal(tiers('low').length, 30);
    assert.deepEqual(
      floorRows(rows, 'high').map((row) => row.inkId),
      ['t7_prism', 't7_nebula', 't6_soulflame', 't6_thunder', 't6_ice', 't5_sakura', 't5_bubble', 't5_coin', 't5_firefly'],
    );
  });

  test('rows that are not the board’s are read safely: unknown inks dropped, numbers checked, one row per ink', () => {
    const rows = readRows([
      { inkId: 'toString', unlocked: true },
      { inkId: 't1_pearl_aqua', unlocked: true, remainingPixels: 'lots', emptiedCount: -2, works: ['Nemo', 7, ''] },
      { inkId: 't1_pearl_aqua', unlocked: false },
    ]);
    assert.equal(rows.length, 39);
    assert.deepEqual(rows[0], { inkId: 't1_pearl_aqua', unlocked: true, remainingPixels: 0, consumedPixels: 0, emptiedCount: 0, works: ['Nemo'] });
    assert.equal(readRows('nope').length, 39);
  });
});

describe('a bottle’s fill line and button', () => {
  test('fill, keepsake, locked and coming soon; draw with an owned ink, try another, none of a tier to come', () => {
    const row = (inkId, fields) => ({ inkId, unlocked: true, remainingPixels: 0, consumedPixels: 0, emptiedCount: 0, works: [], ...fields });
    const cases = [
      [
        'a full bottle',
        row('t1_pearl_aqua', { remainingPixels: FULL }),
        { key: 'galleryFill', vars: { percent: 100 } },
        { key: 'galleryUse', disabled: false },
      ],
      ['two bottles of it', row('t1_pearl_aqua', { remainingPixels: 2 * FULL }), { key: 'galleryFill', vars: { percent: 100 } }, null],
      ['half', row('t2_neon_pink', { remainingPixels: FULL / 2 }), { key: 'galleryFill', vars: { percent: 50 } }, null],
      ['one pixel', row('t2_neon_pink', { remainingPixels: 1 }), { key: 'galleryFill', vars: { percent: 1 } }, null],
      ['all but one pixel', row('t2_neon_pink', { remainingPixels: FULL - 1 }), { key: 'galleryFill', vars: { percent: 99 } }, null],
      ['used up', row('t1_pearl_aqua', { consumedPixels: FULL, emptiedCount: 1 }), { key: 'galleryKeepsake' }, { key: 'galleryUse', disabled: false }],
      ['never owned', row('t3_star_pink', { unlocked: false }), { key: 'galleryLocked' }, { key: 'galleryTry', disabled: false }],
      ['a tier to come', row('t6_soulflame', { unlocked: false }), { key: 'comingSoon' }, { key: 'galleryTry', disabled: true }],
      [
        'a tier to come, owned',
        row('t6_soulflame', { remainingPixels: FULL }),
        { key: 'galleryFill', vars: { percent: 100 } },
        { key: 'galleryUse', disabled: false },
      ],
    ];
    for (const [name, given, fill, button] of cases) {
      assert.deepEqual(fillText(given), fill, name);
      if (button) assert.deepEqual(useButton(given), button, name);
    }
  });
});

// A gallery in a fake document over a fake board; `bottles` is what the 3D
// loader gives (a module, null, or a function that throws).
function gallery({ rows: given = boardRows(), bottles = null } = {}) {
  let rows = given;
  const doc = fakeDocument();
  doc.visibilityState = 'visible';
  const root = doc.createElement('section');
  root.id = 'gallery-section';
  doc.body.append(root);
  const used = [];
  let loads = 0;
  const handle = mountGallery({
    doc,
    root,
    board: { galleryEntries: () => rows, useInk: (id) => used.push(`use:${id}`), syncVault: () => Promise.resolve() },
    host: null,
    text: (key, vars) => (vars ? `${key} ${JSON.stringify(vars)}` : key),
    lang: () => 'en',
    openDraw: () => used.push('openDraw'),
    fail: (error) => assert.fail(String(error)),
    loadBottle3D: async () => {
      loads++;
      if (typeof bottles === 'function') return bottles();
      return bottles;
    },
  });
  const el = (id) => doc.getElementById(id);
  // Clicks the bottle of `id` in the grid or the picker (the fake document
  // does not bubble, so the list's listener is called with the bottle).
  const pick = (listId, id) => el(listId).fire('click', { target: { closest: () => ({ dataset: { ink: id } }) } });
  const setRows = (next) => {
    rows = next;
  };
  return { handle, root, el, used, loads: () => loads, pick, setRows };
}

// A stand-in for the 3D module that records what the gallery asks of it.
function fakeBottles() {
  const log = [];
  return {
    log,
    mountBottleShelf3D(container, rows, options) {
      log.push(['shelf', options.tierFilter, rows.length]);
      return {
        updateEntries: (next, opts) => log.push(['update', opts.tierFilter]),
        select: (id) => log.push(['select', id]),
        resize() {},
        dispose: () => log.push(['dispose shelf']),
      };
    },
    mountBottleSpotlight(canvas, id) {
      log.push(['spotlight', id]);
      return { setInk: (next) => log.push(['setInk', next]), resize() {}, onContextLost() {}, dispose: () => log.push(['dispose spotlight']) };
    },
  };
}

describe('the gallery tab', () => {
  test('the 3D module is asked for only when the gallery is first shown, and once', async () => {
    const g = gallery();
    assert.equal(g.loads(), 0);
    g.handle.enter();
    g.handle.leave();
    g.handle.enter();
    await settle();
    assert.equal(g.loads(), 1);
  });

  test('without 3D (none, a throw, a cabinet that cannot mount) the floor shows as 2D bottles per tier', async () => {
    const refusing = { ...fakeBottles(), mountBottleShelf3D: () => assert.fail('no context') };
    for (const [name, bottles] of [
      ['none', null],
      ['throws', () => assert.fail('import failed')],
      ['cannot mount', refusing],
    ]) {
      const g = gallery({ bottles });
      g.handle.enter();
      await settle();
      assert.equal(g.root.dataset.galleryView, '2d', name);
      assert.equal(g.el('gallery-grid').hidden, false, name);
      assert.equal(g.el('gallery-cabinet').hidden, true, name);
    }
  });

  test('counters, the high floor of silhouettes, and the detail of a picked bottle in 2D', async () => {
    const rows = boardRows({
      bag: { t1_pearl_aqua: FULL, t3_star_cyan: FULL },
      unlocked: ['t1_pearl_aqua', 't3_star_cyan'],
      works: [{ name: 'Nemo', inkStats: { byInk: { t1_pearl_aqua: 900 } } }],
    });
    const g = gallery({ rows });
    g.handle.enter();
    await settle();
    assert.equal(g.el('gallery-collected').textContent, 'galleryCollected {"n":2,"total":39}');
    assert.equal(g.el('gallery-emptied').textContent, 'galleryEmptied {"total":0}');

    g.el('gallery-floors').children[1].click();
    const bottles = g.el('gallery-grid').byClass('gallery-bottle');
    assert.equal(bottles.length, 9);
    assert.ok(bottles.every((b) => b.classList.contains('is-locked')));
    assert.deepEqual(
      g
        .el('gallery-grid')
        .byClass('gallery-tier')
        .map((block) => block.dataset.tier),
      ['7', '6', '5'],
    );

    g.el('gallery-floors').children[0].click();
    g.pick('gallery-grid', 't1_pearl_aqua');
    assert.equal(g.el('gallery-detail').hidden, false);
    assert.equal(g.el('gallery-detail-fill').textContent, 'galleryFill {"percent":100}');
    assert.equal(g.el('gallery-detail-lifetime').textContent, 'galleryLifetime {"emptied":0}');
    assert.deepEqual(
      g.el('gallery-detail-works').children.map((item) => item.textContent),
      ['Nemo'],
    );
    g.el('gallery-use').click();
    assert.deepEqual(g.used, ['openDraw', 'use:t1_pearl_aqua']);

    g.pick('gallery-grid', 't2_neon_pink');
    assert.equal(g.el('gallery-detail-fill').textContent, 'galleryLocked');
    assert.equal(g.el('gallery-use').textContent, 'galleryTry');
    assert.deepEqual(
      g.el('gallery-detail-works').children.map((item) => item.textContent),
      ['galleryNoWorks'],
    );
  });

  test('with 3D: the cabinet and picker, the spotlight in the detail; a lost context disposes both and brings the 2D grid', async () => {
    const bottles = fakeBottles();
    const g = gallery({ bottles });
    g.handle.enter();
    await settle();
    assert.equal(g.root.dataset.galleryView, '3d');
    assert.deepEqual(bottles.log[0], ['shelf', 'low', 39]);
    assert.equal(g.el('gallery-picker').children.length, 30);
    g.pick('gallery-picker', 't1_pearl_aqua');
    g.pick('gallery-picker', 't2_neon_pink');
    assert.deepEqual(bottles.log.slice(1, 5), [
      ['select', 't1_pearl_aqua'],
      ['spotlight', 't1_pearl_aqua'],
      ['select', 't2_neon_pink'],
      ['setInk', 't2_neon_pink'],
    ]);
    g.handle.setPaused(true);
    assert.equal(g.root.getAttribute('data-paused'), '');
    g.handle.setPaused(false);
    assert.equal(g.root.getAttribute('data-paused'), null);

    // A vault change that changes no row leaves the cabinet as it stands.
    const updates = () => bottles.log.filter(([what]) => what === 'update').length;
    const before = updates();
    g.handle.refresh();
    assert.equal(updates(), before);
    g.setRows(boardRows({ bag: { t1_pearl_aqua: FULL }, unlocked: ['t1_pearl_aqua'] }));
    g.handle.refresh();
    assert.equal(updates(), before + 1);
    assert.equal(g.el('gallery-collected').textContent, 'galleryCollected {"n":1,"total":39}');

    g.el('gallery-cabinet').fire('webglcontextlost');
    assert.deepEqual(bottles.log.slice(-2), [['dispose shelf'], ['dispose spotlight']]);
    assert.equal(g.root.dataset.galleryView, '2d');
    assert.equal(g.el('gallery-grid').hidden, false);
    assert.equal(g.el('gallery-detail-fill').textContent, 'galleryLocked', 'the detail stays, with its 2D bottle');
    assert.equal(g.el('gallery-detail-bottle').children.length, 0, 'the spotlight canvas is gone (no SVG parser here)');
  });
});
