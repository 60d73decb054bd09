// The drawing board's works on the studio page served by the browser shell,
// in headless Chromium, against a stand-in for the host's `native` that
// records every call: saving fish, editing them, what the vault is asked to
// charge, and which pictures the import takes.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { boardModule, routeBoardPage } from '../support/board-page.mjs';
import { installFakeHost } from '../support/fake-host.mjs';
import { PAGE_TIMEOUT_MS, launchBrowser, startHost } from '../support/harness.mjs';

const FISH_KEY = 'marevo.m22.draw-fish.v1';
const PEARL = { id: 't1_pearl_aqua', index: 101 };
const GOLD = { id: 't4_gold_dust', index: 127 };

const vaultView = (bag, unlocked = Object.keys(bag)) => ({
  brush_ink: bag,
  unlocked_inks: unlocked,
  brush_packs: 0,
  starter_step: 2,
  starter_available: false,
  typing_progress: 0,
  daily_login_day: '',
  ink_consumed: {},
  brush_bag_migrated: true,
});

// The page's module: the board mounted with the host's invoke, its context
// and a painter that fills board rectangles with a colour or an ink.
const MOUNT = boardModule({
  head: `
import { paintInkGrid } from '/fish-lab/draw-model.js';
import { text } from '/locale.js';
import { invoke } from '/studio-session.js';
const signals = [];
const saved = [];
`,
  signal: '(...args) => signals.push(args)',
  invoke: 'window.native ? invoke : null',
  onFishSaved: '(id) => saved.push(id)',
  tail: `
function paint(layerName, box, index = 0, colour = '#1e88e5') {
  const layer = ctx.layers[layerName];
  layer.g.fillStyle = colour;
  layer.g.fillRect(box.x, box.y, box.w, box.h);
  const cells = new Uint8ClampedArray(480 * 320 * 4);
  for (let y = box.y / 2; y < (box.y + box.h) / 2; y++) for (let x = box.x / 2; x < (box.x + box.w) / 2; x++) cells[(y * 480 + x) * 4 + 3] = 255;
  paintInkGrid(layer.grid, cells, index, 1);
  ctx.changed();
}
window.boardCheck = { board, ctx, parts, signals, saved, paint, text: (key) => text(key, 'en'), ready: true };
`,
});

let host;
let browser;
let page;

before(async () => {
  host = await startHost();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await host?.stop();
});

async function openBoard({ rules = {}, storage = {}, bridge = true } = {}) {
  await page?.context().close();
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  context.setDefaultTimeout(PAGE_TIMEOUT_MS);
  page = await context.newPage();
  const messages = [];
  page.on('pageerror', (error) => messages.push(error.message));
  page.problems = messages;
  await page.addInitScript((items) => {
    if (sessionStorage.getItem('seeded')) return;
    sessionStorage.setItem('seeded', '1');
    for (const [key, value] of Object.entries(items)) localStorage.setItem(key, value);
  }, storage);
  const all = {
    vault_get_state: { value: vaultView({ [PEARL.id]: 100_000 }) },
    vault_brush_action: { value: { snapshot: vaultView({ [PEARL.id]: 90_000 }) } },
    studio_sync: { value: null },
    ...rules,
  };
  if (bridge) await page.addInitScript(installFakeHost, { rules: all });
  await routeBoardPage(page, MOUNT, { bridge });
  await page.goto(host.pageUrl('main', '/panel.html'), { waitUntil: 'domcontentloaded' });
  await page.waitForFunction(() => window.boardCheck?.ready);
  await page.waitForFunction(() => window.fakeHost === undefined || window.fakeHost.named('vault_get_state').length > 0);
  return page;
}

const evaluate = (fn, arg) => page.evaluate(fn, arg);
const storedFish = () => evaluate((key) => JSON.parse(localStorage.getItem(key) ?? '{"fish":[]}').fish, FISH_KEY);
const spends = () => evaluate(() => window.fakeHost.named('vault_brush_action').map((c) => c.args));
const notice = () => evaluate(() => document.getElementById('draw-info').textContent);
const localized = (key) => evaluate((k) => window.boardCheck.text(k), key);

// Paints, names and saves; resolves to what save answered.
function drawAndSave({ name = 'Nemo', box = { x: 200, y: 200, w: 300, h: 160 }, index = 0, layer = 'line', head = 'right', eyes = null }) {
  return evaluate(
    async ({ name, box, index, layer, head, eyes }) => {
      const { ctx, parts, paint } = window.boardCheck;
      paint(layer, box, index);
      ctx.settings.name = name;
      ctx.settings.head = head;
      if (eyes) ctx.setEyes(eyes);
      ctx.refresh();
      return parts.works.save();
    },
    { name, box, index, layer, head, eyes },
  );
}

describe('saving works', () => {
  beforeEach(() => openBoard());

  test('"Nemo" becomes one small fish in the tank, and the tank is told', async () => {
    const saved = await drawAndSave({ name: 'Nemo' });
    assert.ok(saved, await notice());
    const fish = await storedFish();
    assert.equal(fish.length, 1);
    assert.match(fish[0].id, /^draw-[0-9a-f-]{36}$/);
    assert.equal(fish[0].name, 'Nemo');
    assert.equal(fish[0].size, 'small');
    assert.equal(fish[0].inTank, true);
    assert.match(fish[0].png, /^data:image\/png;base64,/);
    assert.equal(await notice(), (await localized('fishSaved')).replace('{name}', 'Nemo'));
    const check = await evaluate(() => ({ signals: window.boardCheck.signals, saved: window.boardCheck.saved, painted: window.boardCheck.ctx.hasContent() }));
    assert.deepEqual(check.signals, [['draw']]);
    assert.deepEqual(check.saved, [fish[0].id]);
    assert.equal(check.painted, false, 'the board is cleared for the next drawing');
    assert.deepEqual(await spends(), [], 'free colours cost nothing');
    // The list follows once the page is idle.
    await page.waitForFunction(() => document.querySelector('#draw-list .draw-work-label') !== null);
    const list = await evaluate(() => document.querySelector('#draw-list .draw-work-label').textContent);
    assert.equal(list, `Nemo · ${await localized('smallFish')} · ${await localized('inTank')}`);
  });

  test('right after a save, what the board answers holds the new work', async () => {
    const got = await evaluate(async (index) => {
      const { board, ctx, parts, paint } = window.boardCheck;
      paint('line', { x: 200, y: 200, w: 300, h: 160 }, index);
      ctx.settings.name = 'Reef';
      ctx.refresh();
      const saved = await parts.works.save();
      return {
        saved: Boolean(saved),
        holders: board.galleryEntries().find((row) => row.inkId === 't1_pearl_aqua').works,
        fish: parts.works.fish.map((f) => f.name),
      };
    }, PEARL.index);
    assert.deepEqual(got, { saved: true, holders: ['Reef'], fish: ['Reef'] }, await notice());
    await page.waitForFunction(() => document.querySelector('#draw-list .draw-work-label')?.textContent.startsWith('Reef'));
  });

  test('a left-facing fish is stored mirrored with its far-left eye near x = 1', async () => {
    const box = { x: 100, y: 200, w: 400, h: 200 };
    await drawAndSave({ name: 'Lefty', box, head: 'left', eyes: [{ x: 104, y: 260, rx: 6, ry: 8 }] });
    const [fish] = await storedFish();
    assert.equal(fish.eyes.length, 1);
    assert.ok(fish.eyes[0].x > 0.98, `eye x ${fish.eyes[0].x}`);
    assert.ok(Math.abs(fish.eyes[0].y - 0.3) < 0.01);
  });

  test('the ink is charged once; an unchanged re-save charges nothing and keeps the fish out of the tank', async () => {
    await drawAndSave({ name: 'Pearl', index: PEARL.index });
    const first = await spends();
    assert.equal(first.length, 1);
    assert.equal(first[0].action.kind, 'spend');
    assert.deepEqual(Object.keys(first[0].action.ink), [PEARL.id]);
    assert.ok(Math.abs(first[0].action.ink[PEARL.id] - 150 * 80) < 1e-6, 'a 300 x 160 block is 150 x 80 cells');
    const [fish] = await storedFish();
    assert.ok(fish.inkMap, 'an inked fish carries its ink map');

    await evaluate((id) => window.boardCheck.board.toggleFishInTank(id), fish.id);
    assert.equal((await storedFish())[0].inTank, false);
    const loaded = await evaluate((id) => window.boardCheck.board.editFish(id), fish.id);
    assert.equal(loaded, true, await notice());
    const editing = await evaluate(() => {
      const { ctx } = window.boardCheck;
      return { editing: ctx.editing, active: ctx.active, name: ctx.settings.name, spent: ctx.measurement.exported.spent, held: ctx.measurement.exported.byInk };
    });
    assert.deepEqual([editing.editing, editing.active, editing.name], [fish.id, 'color', 'Pearl']);
    assert.deepEqual(editing.spent, {});
    assert.ok(Math.abs(editing.held[PEARL.id] - 150 * 80) < 150, 'the ink map gives the ink back to the cells');

    assert.ok(await evaluate(() => window.boardCheck.parts.works.save()));
    assert.equal((await spends()).length, 1, 'no second spend');
    const again = await storedFish();
    assert.equal(again.length, 1);
    assert.equal(again[0].id, fish.id);
    assert.equal(again[0].inTank, false);
    assert.equal(await notice(), (await localized('artStored')).replace('{name}', 'Pearl'));
  });

  test('a trial ink blocks the save', async () => {
    const saved = await drawAndSave({ name: 'Trial', index: GOLD.index });
    assert.equal(saved, null);
    assert.equal(await notice(), await localized('inkTrialBlock'));
    assert.deepEqual(await storedFish(), []);
  });
});

describe('plants and other windows', () => {
  test('a plant in the tank offers the decor map and names itself in the signal', async () => {
    await openBoard();
    const saved = await evaluate(async () => {
      const { ctx, parts, paint } = window.boardCheck;
      parts.actions.switchMode('plant');
      paint('color', { x: 400, y: 100, w: 120, h: 400 });
      ctx.settings.name = 'Fern';
      ctx.settings.sway = false;
      const focused = [];
      window.addEventListener('marevo:focus-decor', (event) => focused.push(event.detail));
      const plant = await parts.works.save();
      document.querySelector('#draw-info button')?.click();
      return { plant, focused, signals: window.boardCheck.signals, stored: JSON.parse(localStorage.getItem('marevo.m24.draw-plant.v1')) };
    });
    assert.ok(saved.plant, await notice());
    assert.match(saved.plant.id, /^plant-/);
    assert.equal(saved.stored.items.length, 1);
    const [plant] = saved.stored.items;
    assert.deepEqual([plant.name, plant.sway, plant.inTank, plant.aspect], ['Fern', false, true, 0.3]);
    assert.deepEqual(saved.focused, [{ id: plant.id }]);
    assert.deepEqual(saved.signals, [['draw-plant', plant.id]]);
    assert.ok((await notice()).endsWith(`${await localized('adjustDecor')} →`));
  });

  test('a fish saved by the other window shows up through its storage event', async () => {
    await openBoard();
    const other = await page.context().newPage();
    await other.goto(host.pageUrl('main', '/locale.js'));
    const fish = await other.evaluate(async (key) => {
      const png = await new Promise((done) => {
        const canvas = document.createElement('canvas');
        canvas.width = canvas.height = 8;
        canvas.getContext('2d').fillRect(0, 0, 8, 8);
        done(canvas.toDataURL('image/png'));
      });
      const record = { fish: [{ id: 'draw-elsewhere', name: 'Elsewhere', png, size: 'medium', inTank: false, fx: {} }] };
      localStorage.setItem(key, JSON.stringify(record));
      return record.fish[0];
    }, FISH_KEY);
    await page.waitForFunction(() => document.querySelector('#draw-list .draw-work') !== null);
    const label = await evaluate(() => document.querySelector('#draw-list .draw-work-label').textContent);
    assert.equal(label, `${fish.name} · ${await localized('mediumFish')} · ${await localized('inStorage')}`);
    assert.deepEqual(await evaluate(() => window.boardCheck.board.fish.map((f) => f.id)), ['draw-elsewhere']);
    await other.close();
  });
});

describe('a plain browser', () => {
  test('the preview bag pays for the ink and the ledger keeps what was used', async () => {
    const record = { bag: { [PEARL.id]: 1000 }, unlockedInks: [PEARL.id], fish: [] };
    await openBoard({ bridge: false, storage: { [FISH_KEY]: JSON.stringify(record) } });
    const saved = await drawAndSave({ name: 'Local', box: { x: 300, y: 300, w: 40, h: 40 }, index: PEARL.index });
    assert.ok(saved, await notice());
    const stored = await evaluate((key) => JSON.parse(localStorage.getItem(key)), FISH_KEY);
    assert.equal(stored.fish.length, 1);
    assert.ok(Math.abs(stored.bag[PEARL.id] - 600) < 1e-6, `bag ${JSON.stringify(stored.bag)}`);
    const ledger = await evaluate(() => JSON.parse(localStorage.getItem('marevo.m31.ink-consumed.preview')));
    assert.ok(Math.abs(ledger[PEARL.id] - 400) < 1e-6);
    const row = await evaluate((id) => window.boardCheck.board.galleryEntries().find((r) => r.inkId === id), PEARL.id);
    assert.deepEqual(row.works, ['Local']);
    assert.ok(Math.abs(row.remainingPixels - 600) < 1e-6);
  });
});

describe('a failing spend', () => {
  test('restores the previous record and shows the vault’s refusal', async () => {
    await openBoard();
    await drawAndSave({ name: 'Kept' });
    const before = await storedFish();
    await evaluate(() => {
      window.fakeHost.rule('vault_brush_action', { error: 'not_enough_ink' });
    });
    const saved = await drawAndSave({ name: 'Lost', index: PEARL.index });
    assert.equal(saved, null);
    assert.equal((await spends()).length, 1, 'the spend was asked for');
    assert.deepEqual(await storedFish(), before);
    assert.equal(await notice(), await localized('brushShort'));
    assert.equal(await evaluate(() => window.boardCheck.ctx.hasContent()), true, 'the drawing stays for another try');
  });
});

describe('the works list', () => {
  test('delete needs a second click while armed, and the arming runs out', async () => {
    await openBoard();
    await drawAndSave({ name: 'One' });
    await drawAndSave({ name: 'Two' });
    const button = (name) => page.locator('.draw-work', { hasText: name }).locator('button[data-action="delete"]');
    await button('One').click();
    assert.equal(await button('One').textContent(), await localized('confirmDeleteShort'));
    await page.waitForFunction(
      (text) => document.querySelector('.draw-work button[data-action="delete"]').textContent !== text,
      await localized('confirmDeleteShort'),
      {
        timeout: 10_000,
      },
    );
    assert.equal((await storedFish()).length, 2, 'running out deletes nothing');
    await button('One').click();
    await button('One').click();
    assert.deepEqual(
      (await storedFish()).map((f) => f.name),
      ['Two'],
    );
  });
});

describe('importing pictures', () => {
  before(() => openBoard());

  const importFile = (spec) =>
    evaluate(async ({ name, type, size, kind }) => {
      const { ctx, parts } = window.boardCheck;
      let blob;
      if (kind === 'webp' || kind === 'png') {
        const canvas = document.createElement('canvas');
        canvas.width = size[0];
        canvas.height = size[1];
        const g = canvas.getContext('2d');
        g.fillStyle = '#ffffff';
        g.fillRect(0, 0, size[0], size[1]);
        g.fillStyle = '#e53935';
        g.fillRect(size[0] / 4, size[1] / 4, size[0] / 2, size[1] / 2);
        blob = await new Promise((done) => canvas.toBlob(done, `image/${kind}`));
      } else blob = new Blob([new Uint8Array(size)]);
      parts.importer.cancel();
      const taken = await parts.importer.importFile(new File([blob], name, { type }));
      return { taken, shown: !document.getElementById('draw-transform-bar').hidden, info: document.getElementById('draw-info').textContent };
    }, spec);

  test('only PNG and WebP files up to 10 MiB are taken', async () => {
    const refused = await localized('importFormat');
    const cases = [
      [{ name: 'huge.png', type: 'image/png', size: 12 * 1024 * 1024, kind: 'bytes' }, false, 'a 12 MiB PNG'],
      [{ name: 'cat.gif', type: 'image/gif', size: 2048, kind: 'bytes' }, false, 'a GIF'],
      [{ name: 'A.WEBP', type: '', size: [64, 48], kind: 'webp' }, true, 'upper-case .WEBP without a type'],
      [{ name: 'b.png', type: 'image/png', size: [80, 40], kind: 'png' }, true, 'a PNG'],
    ];
    for (const [spec, taken, why] of cases) {
      const result = await importFile(spec);
      assert.equal(result.taken, taken, why);
      assert.equal(result.shown, taken, why);
      if (!taken) assert.equal(result.info, refused, why);
    }
  });

  test('the frame follows a drag on the board, and Enter paints it where it was left', async () => {
    // 200 x 100 fits as 896 x 448 at (32, 96); dragged 40 px right and 20 down.
    await evaluate(() => window.boardCheck.parts.actions.cancelDrawing());
    assert.equal((await importFile({ name: 'solid.png', type: 'image/png', size: [200, 100], kind: 'png' })).taken, true);
    const box = await page.locator('#draw-canvas').boundingBox();
    const at = (x, y) => [box.x + (x * box.width) / 960, box.y + (y * box.height) / 640];
    await page.mouse.move(...at(300, 300));
    await page.mouse.down();
    await page.mouse.move(...at(320, 310), { steps: 3 });
    await page.mouse.move(...at(340, 320), { steps: 3 });
    await page.mouse.up();
    await page.keyboard.press('Enter');
    const alpha = await evaluate(() => {
      const { ctx, parts } = window.boardCheck;
      const layer = ctx.layers[ctx.active];
      const a = (x, y) => layer.g.getImageData(x, y, 1, 1).data[3];
      return { pending: parts.importer.pending(), left: [a(50, 320), a(80, 320)], bottom: [a(480, 100), a(480, 130)], right: a(950, 320) };
    });
    assert.equal(alpha.pending, false);
    assert.deepEqual(alpha.left, [0, 255]);
    assert.deepEqual(alpha.bottom, [0, 255]);
    assert.equal(alpha.right, 255);
  });

  test('a picture that does not decode is reported', async () => {
    const result = await importFile({ name: 'broken.png', type: 'image/png', size: 4096, kind: 'bytes' });
    assert.deepEqual([result.taken, result.info], [false, await localized('importFailed')]);
  });

  test('the import button’s file input refuses a 12 MiB PNG', async () => {
    await evaluate(() => window.boardCheck.ctx.noticeText(''));
    await page.setInputFiles('#draw-import-file', { name: 'big.png', mimeType: 'image/png', buffer: Buffer.alloc(12 * 1024 * 1024) });
    await page.waitForFunction(() => document.getElementById('draw-info').textContent !== '');
    assert.equal(await notice(), await localized('importFormat'));
  });

  test('a picture wider than 2.5 boards is fitted, cutout clears its paper and apply paints free colour', async () => {
    await evaluate(() => window.boardCheck.parts.actions.cancelDrawing());
    const result = await importFile({ name: 'wide.png', type: 'image/png', size: [4000, 500], kind: 'png' });
    assert.equal(result.taken, true);
    const applied = await evaluate(() => {
      const { ctx, parts } = window.boardCheck;
      document.getElementById('draw-tf-cutout').click();
      document.getElementById('draw-tf-apply').click();
      const layer = ctx.layers[ctx.active];
      const px = (x, y) => [...layer.g.getImageData(x, y, 1, 1).data];
      const cells = layer.grid.coverage.filter((c) => c > 0).length;
      return {
        pending: parts.importer.pending(),
        bar: document.getElementById('draw-transform-bar').hidden,
        info: document.getElementById('draw-info').textContent,
        centre: px(480, 320),
        paper: px(100, 320),
        cells,
        inked: layer.grid.inkIdGrid.some((i) => i !== 0),
        canUndo: ctx.history.canUndo(),
      };
    });
    assert.equal(applied.pending, false);
    assert.equal(applied.bar, true);
    assert.equal(applied.info, await localized('importedImage'));
    assert.deepEqual(applied.centre.slice(0, 3), [229, 57, 53]);
    assert.equal(applied.paper[3], 0, 'the white paper was cut out');
    assert.ok(applied.cells > 1000);
    assert.equal(applied.inked, false);
    assert.equal(applied.canUndo, true);
    assert.deepEqual(page.problems, []);
  });
});
