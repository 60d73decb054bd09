// The drawing board on the studio page, served by the browser shell in
// Chromium as a plain browser page (no host bridge). The page's own module
// is swapped for one that mounts the board alone and hands the test its
// context, so every stroke is made with real pointer input and read back
// from the layer canvases.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { boardModule, routeBoardPage } from '../support/board-page.mjs';
import { launchBrowser, startHost } from '../support/harness.mjs';

const BOARD_PAGE = boardModule({
  tail: `
const layerData = (name) => ctx.layers[name].g.getImageData(0, 0, ctx.W, ctx.H).data;
window.boardCheck = {
  board,
  ctx,
  parts,
  painted(name = ctx.active) {
    const data = layerData(name);
    let n = 0;
    for (let i = 3; i < data.length; i += 4) if (data[i] > 0) n++;
    return n;
  },
  fingerprint(name = ctx.active) {
    const data = layerData(name);
    let h = 2166136261;
    for (let i = 0; i < data.length; i++) h = Math.imul(h ^ data[i], 16777619);
    return h >>> 0;
  },
  alphaAt(name, x, y) {
    return ctx.layers[name].g.getImageData(x, y, 1, 1).data[3];
  },
  overlayPainted() {
    const canvas = document.getElementById('draw-fx-overlay');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let n = 0;
    for (let i = 3; i < data.length; i += 4) if (data[i] > 0) n++;
    return n;
  },
  ready: true,
};
`,
});

const GOLD = 't4_gold_dust';

let host;
let browser;
let page;

before(async () => {
  host = await startHost();
  browser = await launchBrowser();
  page = await browser.newPage({ viewport: { width: 1700, height: 1300 } });
  page.consoleMessages = [];
  page.on('pageerror', (error) => page.consoleMessages.push(`pageerror: ${error.message}`));
  await routeBoardPage(page, BOARD_PAGE);
  await page.goto(host.pageUrl('main', '/panel.html'), { waitUntil: 'domcontentloaded' });
  await page.waitForFunction(() => window.boardCheck?.ready);
});

after(async () => {
  await browser?.close();
  await host?.stop();
});

// A fresh board with these settings (and the ink view, when given) before
// each case; confirmations answer yes.
async function setUp({ settings = {}, inkView = null, active = 'line' } = {}) {
  await page.evaluate(
    ([s, view, layer]) => {
      const { ctx } = window.boardCheck;
      ctx.confirm = () => true;
      ctx.setBusy(false);
      ctx.reset();
      ctx.setInkView(view);
      Object.assign(ctx.settings, { pigment: 'free_cyan', selectedInk: null }, s);
      ctx.setActive(layer);
      ctx.noticeText('');
      ctx.changed();
    },
    [settings, inkView, active],
  );
}

const check = (fn, arg) => page.evaluate(fn, arg);
const painted = (layer) => check((name) => window.boardCheck.painted(name), layer);
const fingerprint = (layer) => check((name) => window.boardCheck.fingerprint(name), layer);
const notice = () => page.textContent('#draw-info');

// Board pixels to page coordinates.
async function toPage(points) {
  const box = await page.locator('#draw-canvas').boundingBox();
  return points.map(([x, y]) => [box.x + (x * box.width) / 960, box.y + (y * box.height) / 640]);
}

// Presses at the first point, moves through the others and releases.
async function drag(points, { release = true, steps = 6 } = {}) {
  const [first, ...rest] = await toPage(points);
  await page.mouse.move(first[0], first[1]);
  await page.mouse.down();
  for (const [x, y] of rest) await page.mouse.move(x, y, { steps });
  if (release) await page.mouse.up();
}

async function click([x, y]) {
  const [[px, py]] = await toPage([[x, y]]);
  await page.mouse.click(px, py);
}

const STROKE = [
  [200, 200],
  [320, 260],
  [460, 220],
  [560, 320],
];

describe('tools and textures', () => {
  const cases = [
    { name: 'round brush', settings: { tool: 'brush', texture: 'round' }, atLeast: 3000 },
    { name: 'airbrush', settings: { tool: 'brush', texture: 'airbrush' }, atLeast: 3000 },
    { name: 'crayon', settings: { tool: 'brush', texture: 'crayon' }, atLeast: 500 },
    { name: 'line', settings: { tool: 'line' }, atLeast: 2000 },
    { name: 'outlined ellipse', settings: { tool: 'ellipse', solid: false }, atLeast: 2000 },
    { name: 'solid rectangle', settings: { tool: 'rect', solid: true }, atLeast: 350 * 110 },
  ];
  for (const c of cases) {
    test(`${c.name} paints the active layer only`, async () => {
      await setUp({ settings: c.settings });
      await drag(STROKE);
      assert.ok((await painted('line')) >= c.atLeast, `${c.name}: ${await painted('line')} pixels`);
      assert.equal(await painted('color'), 0);
      assert.equal(await check(() => window.boardCheck.ctx.drawing), false);
    });
  }

  test('the textures leave different marks', async () => {
    const marks = new Set();
    for (const texture of ['round', 'airbrush', 'crayon']) {
      await setUp({ settings: { tool: 'brush', texture } });
      await drag(STROKE);
      marks.add(await fingerprint('line'));
    }
    assert.equal(marks.size, 3);
  });

  test('a solid rectangle is filled, an outlined one is hollow', async () => {
    for (const [solid, centre] of [
      [true, 255],
      [false, 0],
    ]) {
      await setUp({ settings: { tool: 'rect', solid } });
      await drag([
        [100, 100],
        [300, 300],
      ]);
      assert.equal(await check(() => window.boardCheck.alphaAt('line', 200, 200)), centre, `solid ${solid}`);
    }
  });

  test('the eraser takes paint away and the opacity setting thins a stroke', async () => {
    await setUp({ settings: { tool: 'brush' } });
    await drag(STROKE);
    const full = await painted('line');
    const strong = await check(() => window.boardCheck.alphaAt('line', 200, 200));
    await check(() => window.boardCheck.parts.controls.setTool('eraser'));
    await drag([
      [180, 200],
      [340, 260],
    ]);
    assert.ok((await painted('line')) < full - 1000);
    await setUp({ settings: { tool: 'brush', opacity: 40 } });
    await drag(STROKE);
    const thin = await check(() => window.boardCheck.alphaAt('line', 200, 200));
    assert.equal(strong, 255);
    assert.ok(Math.abs(thin - 102) <= 2, `alpha ${thin}`);
  });

  test('a fill of the colour layer stops at the shown line layer', async () => {
    await setUp({ settings: { tool: 'rect', solid: false, size: 3 } });
    await drag([
      [100, 100],
      [300, 260],
    ]);
    await check(() => {
      const { ctx, parts } = window.boardCheck;
      ctx.setActive('color');
      parts.controls.setTool('fill');
    });
    await click([200, 180]);
    const inside = await painted('color');
    assert.ok(inside > 190 * 150 && inside < 200 * 160, `filled ${inside}`);
    assert.equal(await check(() => window.boardCheck.alphaAt('color', 500, 500)), 0);
    // Filling the same place again changes nothing and is not remembered.
    const steps = await check(() => window.boardCheck.ctx.history.canUndo());
    await click([200, 180]);
    assert.equal(await painted('color'), inside);
    assert.equal(steps, true);
    // With the line layer hidden, the fill runs over the whole empty layer around it.
    await check(() => {
      const { ctx } = window.boardCheck;
      ctx.layers.line.visible = false;
      ctx.changed();
    });
    await click([500, 500]);
    assert.equal(await painted('color'), 960 * 640);
  });

  test('the picker takes a free colour and hands back the brush; empty paper says so', async () => {
    await setUp({ settings: { tool: 'brush', pigment: 'free_red' } });
    await drag(STROKE);
    await check(() => window.boardCheck.parts.controls.selectPigment('free_blue'));
    await check(() => window.boardCheck.parts.controls.setTool('picker'));
    await click([50, 600]);
    assert.equal(await notice(), await check(() => window.boardCheck.ctx.t('transparentPixel')));
    assert.equal(await check(() => window.boardCheck.ctx.settings.tool), 'picker');
    await click([200, 200]);
    assert.deepEqual(await check(() => [window.boardCheck.ctx.settings.pigment, window.boardCheck.ctx.settings.tool]), ['free_red', 'brush']);
  });

  test('stickers stamp at once; sparkle eyes are kept, the newest 32', async () => {
    await setUp({ settings: { tool: 'star' } });
    await click([300, 300]);
    assert.ok((await painted('line')) > 100);
    assert.deepEqual(await check(() => window.boardCheck.ctx.eyes), []);
    await check(() => window.boardCheck.parts.controls.setTool('sparkle-eye'));
    for (let i = 0; i < 17; i++) await click([60 + i * 40, 400]);
    const eyes = await check(() => window.boardCheck.ctx.eyes);
    assert.equal(eyes.length, 32);
    assert.ok(Math.abs(eyes.at(-1).x - (700 + 18)) < 0.01 && Math.abs(eyes.at(-1).ry - 12.4) < 1e-9);
    assert.ok(Math.abs(eyes[0].x - (100 - 18)) < 0.01, 'the oldest pair was dropped');
  });
});

describe('pointer rules', () => {
  test('a hidden layer cannot be painted, nor a busy board', async () => {
    await setUp({ settings: { tool: 'brush' } });
    await page.uncheck('[data-layer-visible="line"]');
    await drag(STROKE);
    assert.equal(await painted('line'), 0);
    assert.equal(await notice(), await check(() => window.boardCheck.ctx.t('lineHidden')));
    await setUp({ settings: { tool: 'brush' } });
    await check(() => window.boardCheck.ctx.setBusy(true));
    assert.equal(await page.isDisabled('[data-tool="eraser"]'), true);
    await drag(STROKE);
    assert.equal(await painted('line'), 0);
    await check(() => window.boardCheck.ctx.setBusy(false));
  });

  test('Escape in the middle of a stroke drops it', async () => {
    await setUp({ settings: { tool: 'brush' } });
    await drag(STROKE, { release: false });
    assert.equal(await page.isDisabled('#draw-save'), true, 'controls are off while drawing');
    await page.keyboard.press('Escape');
    await page.mouse.up();
    assert.equal(await painted('line'), 0);
    assert.equal(await notice(), await check(() => window.boardCheck.ctx.t('strokeCancelled')));
    assert.equal(await page.isDisabled('#draw-save'), false);
  });

  test('while dragging the stroke shows over its layer at the opacity, and an eraser cuts, before anything is committed', async () => {
    const shownAlpha = () => check(() => document.getElementById('draw-canvas').getContext('2d').getImageData(200, 200, 1, 1).data[3]);
    await setUp({ settings: { tool: 'brush', opacity: 40 } });
    await drag(STROKE, { release: false });
    await page.waitForFunction(() => document.getElementById('draw-canvas').getContext('2d').getImageData(200, 200, 1, 1).data[3] > 0);
    assert.ok(Math.abs((await shownAlpha()) - 102) <= 2);
    assert.equal(await painted('line'), 0);
    await page.mouse.up();
    await check(() => {
      const { ctx, parts } = window.boardCheck;
      ctx.settings.opacity = 100;
      parts.controls.setTool('eraser');
    });
    await drag(
      [
        [190, 200],
        [210, 200],
      ],
      { release: false },
    );
    await page.waitForFunction(() => document.getElementById('draw-canvas').getContext('2d').getImageData(200, 200, 1, 1).data[3] === 0);
    assert.ok((await check(() => window.boardCheck.alphaAt('line', 200, 200))) > 0, 'the layer keeps its paint until release');
    await page.mouse.up();
    assert.equal(await check(() => window.boardCheck.alphaAt('line', 200, 200)), 0);
  });

  test('the secondary button draws nothing', async () => {
    await setUp({ settings: { tool: 'brush' } });
    const [first, second] = await toPage(STROKE);
    await page.mouse.move(first[0], first[1]);
    await page.mouse.down({ button: 'right' });
    await page.mouse.move(second[0], second[1], { steps: 5 });
    await page.mouse.up({ button: 'right' });
    assert.equal(await painted('line'), 0);
  });

  test('at 200 % the same board pixels are hit', async () => {
    await setUp({ settings: { tool: 'rect', solid: true } });
    await page.selectOption('#draw-zoom', '200');
    await drag([
      [100, 100],
      [140, 120],
    ]);
    assert.equal(await check(() => window.boardCheck.alphaAt('line', 120, 110)), 255);
    assert.equal(await check(() => window.boardCheck.alphaAt('line', 150, 110)), 0);
    await page.selectOption('#draw-zoom', '100');
  });
});

describe('the sheet in its box', () => {
  // The studio's first size on a 1920 x 1080 screen, and a large window.
  const windows = [
    { width: 1160, height: 760 },
    { width: 2600, height: 1700 },
  ];
  for (const viewport of windows) {
    test(`at ${viewport.width} x ${viewport.height} every offered zoom fits the box and a stroke along the bottom edge paints there`, async () => {
      const small = await browser.newPage({ viewport });
      try {
        await routeBoardPage(small, BOARD_PAGE);
        await small.goto(host.pageUrl('main', '/panel.html'), { waitUntil: 'domcontentloaded' });
        await small.waitForFunction(() => window.boardCheck?.ready);
        const zooms = await small.$$eval('#draw-zoom option', (options) => options.map((o) => ({ zoom: Number(o.value), offered: !o.disabled })));
        assert.equal(zooms[0].offered, true, '100 % is always offered');
        for (const { zoom, offered } of zooms) {
          const room = await small.evaluate(() => {
            const box = document.getElementById('draw-sheet').parentElement;
            return Math.min((box.clientWidth - 16) / 960, (box.clientHeight - 16) / 640);
          });
          assert.equal(offered, zoom === 100 || zoom / 100 <= room + 1e-9, `${zoom} % offered in a box of scale ${room}`);
          if (!offered) continue;
          await small.selectOption('#draw-zoom', String(zoom));
          await small.evaluate(() => {
            const { ctx } = window.boardCheck;
            ctx.reset();
            ctx.settings.stabilizer = 'off';
          });
          const [sheet, inner] = await small.evaluate(() => {
            const box = document.getElementById('draw-sheet').parentElement;
            const b = box.getBoundingClientRect();
            const r = document.getElementById('draw-canvas').getBoundingClientRect();
            const inside = { left: b.left + box.clientLeft, top: b.top + box.clientTop };
            return [
              { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width },
              { ...inside, right: inside.left + box.clientWidth, bottom: inside.top + box.clientHeight },
            ];
          });
          for (const side of ['left', 'top']) assert.ok(sheet[side] >= inner[side] - 0.5, `${zoom} %: ${side} ${sheet[side]} within ${inner[side]}`);
          for (const side of ['right', 'bottom']) assert.ok(sheet[side] <= inner[side] + 0.5, `${zoom} %: ${side} ${sheet[side]} within ${inner[side]}`);
          assert.ok(Math.abs(sheet.width - Math.min(zoom / 100, room) * 960) <= 1, `${zoom} %: shown ${sheet.width} px wide`);
          // A stroke along the bottom edge, a pixel above it, from the left
          // quarter to the middle.
          const y = sheet.bottom - 1;
          const scale = 960 / sheet.width;
          await small.mouse.move(sheet.left + sheet.width * 0.25, y);
          await small.mouse.down();
          await small.mouse.move(sheet.left + sheet.width * 0.5, y, { steps: 8 });
          await small.mouse.up();
          const rows = await small.evaluate(() => {
            const { ctx } = window.boardCheck;
            const data = ctx.layers.line.g.getImageData(0, 0, ctx.W, ctx.H).data;
            let top = ctx.H;
            let bottom = -1;
            let left = ctx.W;
            for (let p = 0; p < ctx.W * ctx.H; p++) {
              if (data[p * 4 + 3] === 0) continue;
              const [x, y] = [p % ctx.W, Math.floor(p / ctx.W)];
              top = Math.min(top, y);
              bottom = Math.max(bottom, y);
              left = Math.min(left, x);
            }
            return { top, bottom, left };
          });
          assert.equal(rows.bottom, 639, `${zoom} %: the stroke reaches the bottom row (${JSON.stringify(rows)})`);
          // Size 10 paints 10 board pixels either side of the pointer.
          assert.ok(Math.abs(rows.top - (640 - scale - 10)) <= 3, `${zoom} %: stroke top ${rows.top}`);
          assert.ok(Math.abs(rows.left - (240 - 10)) <= 3, `${zoom} %: stroke left ${rows.left}`);
        }
      } finally {
        await small.close();
      }
    });
  }

  test('the import hint shows on the import button and over the sheet while a file is dragged onto it, never on the sheet itself', async () => {
    await setUp();
    assert.equal(await page.getAttribute('#draw-import', 'title'), 'Drop a PNG or WebP image here to import it');
    const titled = await check(
      () => [...document.querySelectorAll('#draw-sheet, #draw-sheet *, .draw-sheet-box')].filter((node) => node.hasAttribute('title')).length,
    );
    assert.equal(titled, 0);
    const hint = () => check(() => getComputedStyle(document.querySelector('.draw-drop-hint')).visibility);
    assert.equal(await hint(), 'hidden');
    const transfer = await page.evaluateHandle(() => {
      const data = new DataTransfer();
      data.items.add(new File(['x'], 'fish.png', { type: 'image/png' }));
      return data;
    });
    await page.dispatchEvent('#draw-sheet', 'dragover', { dataTransfer: transfer });
    assert.equal(await hint(), 'visible');
    assert.equal(await page.textContent('.draw-drop-hint'), 'Drop a PNG or WebP image here to import it');
    await page.dispatchEvent('#draw-sheet', 'dragleave', { dataTransfer: transfer });
    assert.equal(await hint(), 'hidden');
  });
});

describe('history and whole-board actions', () => {
  test('undo and redo restore the pixels, by button and by keyboard', async () => {
    await setUp({ settings: { tool: 'brush' } });
    await drag(STROKE);
    const one = await fingerprint('line');
    await drag([
      [100, 500],
      [700, 520],
    ]);
    const two = await fingerprint('line');
    assert.notEqual(one, two);
    await page.click('#draw-undo');
    assert.equal(await fingerprint('line'), one);
    await page.click('#draw-redo');
    assert.equal(await fingerprint('line'), two);
    await page.locator('#draw-canvas').focus();
    await page.keyboard.press('Control+z');
    assert.equal(await fingerprint('line'), one);
    await page.keyboard.press('Control+Shift+z');
    assert.equal(await fingerprint('line'), two);
    await page.keyboard.press('Control+z');
    await page.keyboard.press('Control+y');
    assert.equal(await fingerprint('line'), two);
    // Typing in the name field is not an undo.
    await page.focus('#draw-name');
    await page.keyboard.press('Control+z');
    assert.equal(await fingerprint('line'), two);
  });

  test('clear is undoable; cancel and a mode switch start anew, a refusal keeps everything', async () => {
    await setUp({ settings: { tool: 'brush' } });
    await drag(STROKE);
    const drawn = await fingerprint('line');
    await page.click('#draw-clear');
    assert.equal(await painted('line'), 0);
    await page.click('#draw-undo');
    assert.equal(await fingerprint('line'), drawn);

    await check(() => {
      window.boardCheck.ctx.confirm = () => false;
    });
    await page.click('[data-mode="plant"]');
    await page.click('#draw-cancel');
    assert.deepEqual(await check(() => window.boardCheck.ctx.mode), 'fish');
    assert.equal(await fingerprint('line'), drawn);

    const asked = await check(() => {
      const { ctx } = window.boardCheck;
      const keys = [];
      ctx.confirm = (key) => keys.push(key) > 0;
      document.querySelector('[data-mode="plant"]').click();
      return keys;
    });
    assert.deepEqual(asked, ['switchModeConfirm']);
    assert.equal(await check(() => window.boardCheck.ctx.mode), 'plant');
    assert.equal(await painted('line'), 0);
    assert.equal(await page.isDisabled('#draw-undo'), true);
    assert.equal(await page.isHidden('#draw-dir-bar'), true);
    await check(() => window.boardCheck.parts.actions.switchMode('fish'));
  });

  test('a reload keeps the drawing', async () => {
    await setUp({ settings: { tool: 'brush' } });
    await drag(STROKE);
    const drawn = await fingerprint('line');
    await check(() => window.boardCheck.board.reload());
    assert.equal(await fingerprint('line'), drawn);
  });
});

describe('ink and the budget', () => {
  const goldView = { brush_ink: { [GOLD]: 100 }, unlocked_inks: [GOLD], starter_step: 2 };

  test('with 100 px of an ink in the bag a larger stroke is dropped, a small dot is not', async () => {
    await setUp({ inkView: goldView, settings: { tool: 'brush', selectedInk: GOLD, pigment: null } });
    await drag(STROKE);
    assert.equal(await painted('line'), 0);
    assert.equal(await notice(), 'Not enough ink.');
    assert.equal(await check(() => window.boardCheck.ctx.history.canUndo()), false);

    await setUp({ inkView: goldView, settings: { tool: 'brush', selectedInk: GOLD, pigment: null, size: 2 } });
    await click([400, 300]);
    assert.ok((await painted('line')) > 0);
    const spent = await check((id) => window.boardCheck.ctx.measurement.exported.spent[id], GOLD);
    assert.ok(spent > 0 && spent <= 100, `spent ${spent}`);
  });

  test('trial ink paints but blocks saving until it is cleared; the clearing is undoable', async () => {
    await setUp({ settings: { tool: 'brush' } });
    await drag([
      [100, 100],
      [200, 100],
    ]);
    const free = await painted('line');
    assert.equal(await check(() => window.boardCheck.board.useInk('t1_pearl_aqua')), true);
    assert.equal(await page.isVisible('#draw-trial'), true);
    await drag(STROKE);
    const withTrial = await painted('line');
    assert.ok(withTrial > free + 3000);
    assert.equal(await page.textContent('#draw-save-block-text'), await check(() => window.boardCheck.ctx.t('inkTrialBlock')));
    await page.click('#draw-clear-trial');
    assert.equal(await notice(), await check(() => window.boardCheck.ctx.t('clearTrialDone')));
    const left = await painted('line');
    assert.ok(left >= free - 200 && left < withTrial - 3000, `left ${left}`);
    assert.deepEqual(await check(() => window.boardCheck.ctx.measurement.exported.spent), {});
    assert.equal(await page.isHidden('#draw-save-block'), true);
    await page.click('#draw-undo');
    assert.equal(await painted('line'), withTrial);
  });

  test('a coming-soon ink cannot be chosen until it is owned', async () => {
    await setUp();
    assert.equal(await check((id) => window.boardCheck.board.useInk(id), GOLD), false);
    await setUp({ inkView: goldView });
    assert.equal(await check((id) => window.boardCheck.board.useInk(id), GOLD), true);
    assert.equal(await check(() => document.querySelector('.draw-ink-group[data-tier="4"]').open), true);
  });

  test('a single ink cell shows no overlay; a painted area does, and erasing it empties the overlay', async () => {
    const view = { brush_ink: { t2_neon_cyan: 80000 }, unlocked_inks: ['t2_neon_cyan'], starter_step: 2 };
    await setUp({ inkView: view, settings: { tool: 'brush', selectedInk: 't2_neon_cyan', pigment: null, size: 28 } });
    await check(() => {
      const { ctx } = window.boardCheck;
      const grid = ctx.layers.line.grid;
      const cell = 100 * grid.width + 100;
      grid.inkIdGrid[cell] = 113;
      grid.inkAlphaGrid[cell] = 255;
      grid.coverage[cell] = 255;
      ctx.changed();
    });
    await page.waitForTimeout(600);
    assert.equal(await check(() => window.boardCheck.overlayPainted()), 0);
    await drag(STROKE);
    await page.waitForFunction(() => window.boardCheck.overlayPainted() > 0);
    await check(() => window.boardCheck.parts.actions.clearDrawing());
    await page.waitForFunction(() => window.boardCheck.overlayPainted() === 0);
  });

  test('no page errors', () => {
    assert.deepEqual(page.consoleMessages, []);
  });
});
