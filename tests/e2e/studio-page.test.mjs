// The studio window's page served by the program's browser shell, in
// headless Chromium, against a stand-in for the host's `native` installed
// before the page loads: its start-up order, the title bar's commands, the
// host's events, and the ink overlay in a real canvas.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, startHost } from '../support/harness.mjs';
import { installFakeHost } from '../support/fake-host.mjs';
import { vaultView } from '../support/vault-view.mjs';

const HOST_EVENTS = ['language-changed', 'vault-progress-changed', 'studio-select-decor', 'studio-sync'];
const VAULT_VIEW = Object.freeze(
  vaultView({ brush_ink: { t1_pearl_aqua: 40000 }, unlocked_inks: ['t1_pearl_aqua'], starter_available: false, starter_step: 2 }),
);
const DEFAULT_RULES = Object.freeze({
  get_language: { value: ['en', false] },
  take_studio_selection: { value: null },
  is_studio_maximized: { value: false },
  toggle_studio_maximize: { value: true },
  minimize_studio: { value: null },
  hide_studio: { value: null },
  studio_sync: { value: null },
  vault_get_state: { value: VAULT_VIEW },
});

let host;
let browser;

before(async () => {
  host = await startHost();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await host?.stop();
});

// Opens panel.html; `bridge: false` serves it without any host.
async function openStudioPage({ rules = {}, bridge = true, viewport = { width: 1160, height: 760 } } = {}) {
  const page = await browser.newPage({ viewport });
  const messages = [];
  page.on('console', (message) => messages.push(`${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => messages.push(`pageerror: ${error.message}`));
  page.consoleMessages = messages;
  if (bridge) await page.addInitScript(installFakeHost, { rules: { ...DEFAULT_RULES, ...rules } });
  else await page.route('**/__native/bridge.js', (route) => route.fulfill({ contentType: 'text/javascript', body: '' }));
  await page.goto(host.pageUrl('main', '/panel.html'));
  await page.waitForFunction(() => document.body.dataset.studioReady === 'true');
  return page;
}

const calls = (page, name) => page.evaluate((n) => window.fakeHost.named(n), name);
const emit = (page, event, payload) => page.evaluate(([e, p]) => window.fakeHost.emit(e, p), [event, payload]);
const pageErrors = (page) => page.consoleMessages.filter((m) => m.startsWith('pageerror:'));
const countOf = async (page, name) => (await calls(page, name)).length;

describe('start-up and events', () => {
  test('every event is listened to before the language and the selection are asked for', async () => {
    const page = await openStudioPage({ rules: { get_language: { value: ['ja', true] } } });
    try {
      const all = await page.evaluate(() => window.fakeHost.calls);
      const listens = all.filter((c) => c.name === 'listen').map((c) => c.args.event);
      for (const event of HOST_EVENTS) assert.ok(listens.includes(event), `listens to ${event}`);
      const lastListen = Math.max(...HOST_EVENTS.map((event) => all.findIndex((c) => c.name === 'listen' && c.args.event === event)));
      for (const name of ['get_language', 'take_studio_selection', 'is_studio_maximized']) {
        const at = all.findIndex((c) => c.name === name);
        assert.ok(at > lastListen, `${name} after the listens: ${JSON.stringify(all.map((c) => c.name))}`);
      }
      assert.equal(await page.title(), 'Marevo · スタジオ');
      assert.equal(await page.getAttribute('html', 'lang'), 'ja');
      assert.equal(await page.getAttribute('#studio-maximize', 'title'), '最大化');
      await emit(page, 'language-changed', ['es', true]);
      assert.equal(await page.title(), 'Marevo · Estudio');
      assert.equal(await page.getAttribute('#studio-close', 'title'), 'Ocultar estudio');
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
    }
  });

  test('"studio-select-decor" takes the waiting selection; "__draw__" shows the board', async () => {
    const page = await openStudioPage({ rules: { take_studio_selection: { value: '__draw__' } } });
    try {
      assert.equal(await countOf(page, 'take_studio_selection'), 1, 'taken once at start');
      await page.evaluate(() => {
        document.getElementById('draw-board').hidden = true;
      });
      await emit(page, 'studio-select-decor', '__draw__');
      await page.waitForFunction(() => !document.getElementById('draw-board').hidden);
      assert.equal(await countOf(page, 'take_studio_selection'), 2);
      // A decor selection leaves the board as it is.
      await page.evaluate(() => {
        window.fakeHost.rule('take_studio_selection', { value: '12' });
        document.getElementById('draw-board').hidden = true;
      });
      await emit(page, 'studio-select-decor', '12');
      await page.waitForFunction(() => window.fakeHost.named('take_studio_selection').length === 3);
      assert.equal(await page.evaluate(() => document.getElementById('draw-board').hidden), true);
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
    }
  });
});

// A 1 x 1 PNG as drawn works store it.
const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

describe('signals from the tank', () => {
  test('"draw" and "draw-plant" reload the board; "vault-progress-changed" refreshes its vault view', async () => {
    const page = await openStudioPage();
    try {
      // Written by this page itself, so no storage event announces it: only the signal does.
      const store = (name) =>
        page.evaluate(
          ([fishName, png]) => {
            const fish = [{ id: `draw-${fishName.toLowerCase()}`, name: fishName, png, size: 'small', inTank: true }];
            localStorage.setItem('marevo.m22.draw-fish.v1', JSON.stringify({ fish }));
          },
          [name, PNG],
        );
      await store('Bubbles');
      await page.waitForTimeout(200);
      assert.doesNotMatch(await page.textContent('#draw-list'), /Bubbles/, 'not shown before the signal');
      await emit(page, 'studio-sync', ['draw', null]);
      await page.waitForFunction(() => document.getElementById('draw-list').textContent.includes('Bubbles'));
      await store('Gill');
      await emit(page, 'studio-sync', ['draw-plant', 'plant-1']);
      await page.waitForFunction(() => document.getElementById('draw-list').textContent.includes('Gill'));
      const asked = await countOf(page, 'vault_get_state');
      await emit(page, 'vault-progress-changed', null);
      await page.waitForFunction((n) => window.fakeHost.named('vault_get_state').length > n, asked);
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
    }
  });
});

describe('title bar', () => {
  test('minimise and close ask the host; a refusal shows in the error line', async () => {
    const page = await openStudioPage({ rules: { hide_studio: { error: '只允许工作台隐藏自身' } } });
    try {
      await page.click('#studio-minimize');
      await page.waitForFunction(() => window.fakeHost.named('minimize_studio').length === 1);
      await page.click('#studio-close');
      await page.waitForSelector('#studio-error:not([hidden])');
      assert.equal(await page.textContent('#studio-error'), '只允许工作台隐藏自身');
      assert.equal(await countOf(page, 'hide_studio'), 1);
    } finally {
      await page.close();
    }
  });

  test('the maximise answer sets the button; a double click on the bar toggles, one on a button does not', async () => {
    const page = await openStudioPage();
    try {
      await page.click('#studio-maximize');
      await page.waitForFunction(() => document.getElementById('studio-maximize').textContent === '❐');
      assert.equal(await page.getAttribute('#studio-maximize', 'title'), 'Restore');
      await page.evaluate(() => window.fakeHost.rule('toggle_studio_maximize', { value: false }));
      await page.dblclick('.studio-brand-line');
      await page.waitForFunction(() => document.getElementById('studio-maximize').textContent === '□');
      // Two clicks on the minimise button: two minimise calls, no toggle.
      const toggles = await countOf(page, 'toggle_studio_maximize');
      await page.dblclick('#studio-minimize');
      await page.waitForFunction(() => window.fakeHost.named('minimize_studio').length === 2);
      assert.equal(await countOf(page, 'toggle_studio_maximize'), toggles);
    } finally {
      await page.close();
    }
  });

  test('the state is re-read once after resizing settles, and a refused toggle is corrected', async () => {
    const page = await openStudioPage();
    try {
      const before = await countOf(page, 'is_studio_maximized');
      // The window manager turns the maximise down: the toggle says true, the window is not.
      await page.click('#studio-maximize');
      await page.waitForFunction(() => document.getElementById('studio-maximize').textContent === '❐');
      await page.setViewportSize({ width: 1000, height: 700 });
      await page.waitForFunction((n) => window.fakeHost.named('is_studio_maximized').length > n, before);
      await page.waitForFunction(() => document.getElementById('studio-maximize').textContent === '□');
      // A burst of configure steps, all in one task so no slow machine can
      // spread them past the settle time: one question for the burst.
      await page.waitForTimeout(300);
      const settled = await countOf(page, 'is_studio_maximized');
      await page.evaluate(() => {
        for (let i = 0; i < 3; i++) window.dispatchEvent(new Event('resize'));
      });
      await page.waitForFunction((n) => window.fakeHost.named('is_studio_maximized').length > n, settled);
      await page.waitForTimeout(300);
      assert.equal(await countOf(page, 'is_studio_maximized'), settled + 1, 'one question for the whole burst');
    } finally {
      await page.close();
    }
  });

  test('pressing on the bar and moving 4 px starts one native drag; a press on a button never does', async () => {
    const page = await openStudioPage();
    try {
      const brand = await page.locator('.studio-brand-line').boundingBox();
      const [x, y] = [brand.x + 5, brand.y + brand.height / 2];
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.move(x + 2, y);
      assert.equal(await countOf(page, 'startDragging'), 0);
      await page.mouse.move(x + 6, y, { steps: 2 });
      await page.mouse.move(x + 30, y, { steps: 3 });
      await page.mouse.up();
      assert.equal(await countOf(page, 'startDragging'), 1);
      const button = await page.locator('#studio-maximize').boundingBox();
      await page.mouse.move(button.x + 4, button.y + 4);
      await page.mouse.down();
      await page.mouse.move(button.x + 40, button.y + 4, { steps: 4 });
      await page.mouse.up();
      assert.equal(await countOf(page, 'startDragging'), 1);
    } finally {
      await page.close();
    }
  });

  test('in a plain browser the buttons explain what the desktop program does', async () => {
    const page = await openStudioPage({ bridge: false });
    try {
      assert.equal(await page.evaluate(() => 'native' in window), false);
      await page.click('#studio-minimize');
      assert.match(await page.textContent('#draw-info'), /minimizes the studio/);
      await page.click('#studio-close');
      assert.match(await page.textContent('#draw-info'), /hides the studio/);
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
    }
  });
});

describe('ink overlay', () => {
  // A 240 × 160 canvas fed 480 × 320 grids; answers the number of
  // painted overlay pixels after the animation had time to draw.
  async function overlayPixels(page, grids) {
    return page.evaluate(async (specs) => {
      const { createInkBoardPreview } = await import('/fish-lab/ink-board-preview.js');
      const canvas = document.createElement('canvas');
      canvas.style.cssText = 'position:fixed;left:0;top:0;width:480px;height:320px';
      document.body.append(canvas);
      const preview = createInkBoardPreview(canvas);
      const g = canvas.getContext('2d');
      const painted = () => {
        const data = g.getImageData(0, 0, canvas.width, canvas.height).data;
        let n = 0;
        for (let i = 3; i < data.length; i += 4) if (data[i] > 0) n++;
        return n;
      };
      const counts = [];
      for (const spec of specs) {
        const ids = new Uint16Array(480 * 320);
        for (const [x0, y0, x1, y1, index] of spec) for (let y = y0; y <= y1; y++) for (let x = x0; x <= x1; x++) ids[y * 480 + x] = index;
        preview.updateFromGrid(ids, 480, 320);
        await new Promise((done) => setTimeout(done, 400));
        counts.push(painted());
      }
      preview.dispose();
      canvas.remove();
      return counts;
    }, grids);
  }

  test('one ink cell shows nothing, a patch shows its effect, erasing it empties the overlay', async () => {
    const page = await openStudioPage();
    try {
      const GOLD = 127;
      const counts = await overlayPixels(page, [[[100, 100, 100, 100, GOLD]], [[100, 100, 199, 179, GOLD]], [], [[0, 0, 479, 319, 3]]]);
      assert.equal(counts[0], 0, 'one cell');
      assert.ok(counts[1] > 0 && counts[1] <= 50 * 40, `a 50 × 40 overlay patch paints inside it: ${counts[1]}`);
      assert.equal(counts[2], 0, 'erased');
      assert.equal(counts[3], 0, 'a free colour');
    } finally {
      await page.close();
    }
  });
});
