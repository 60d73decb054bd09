// The tank window's page served by the program's browser shell, in headless
// Chromium with WebGL, against a stand-in for the host's `native` installed
// before the page loads (the shell's own bridge then steps aside). The
// renderer module is wrapped through request interception, so the tests can
// count its food drops and hold it back without hooks in the page.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { installFakeHost } from '../support/fake-host.mjs';
import { launchBrowser, startHost } from '../support/harness.mjs';
import { decodePng, lumaVariance } from '../support/png.mjs';
import { showsAquarium } from '../support/tank-screen.mjs';
import { DEFAULT_TANK_STATE, HOST_EVENTS } from '../support/tank-state.mjs';
import { fishRow, vaultView } from '../support/vault-view.mjs';
import { buildDir } from '../support/build.mjs';

const shots = join(buildDir, 'screenshots', 'tank-page');

const MINI = DEFAULT_TANK_STATE;
const state = (patch) => ({ ...MINI, ...patch });
const GIANT = state({ tier: 'wallpaper', coverage: 'fullscreen', viewMode: 'immersive' });

// A 1 x 1 PNG, and the same image claiming to be 2 x 1 (an ink map of other art).
const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
const widerPng = () => {
  const bytes = Buffer.from(PNG.slice(22), 'base64');
  bytes[19] = 2;
  return `data:image/png;base64,${bytes.toString('base64')}`;
};
const drawnFish = (id, inTank = true) => ({ id, name: id, png: PNG, size: 'small', inTank, fx: {} });

const DEFAULT_RULES = Object.freeze({
  get_tank_state: { value: MINI },
  get_render_budget: { value: 60 },
  get_language: { value: ['en', false] },
  take_update_notice: { value: null },
  set_tray_fish_count: { value: null },
  studio_sync: { value: null },
  vault_get_state: { value: vaultView() },
});

// The renderer as the page imports it, with its handle kept on window and
// its food drops counted.
const RENDERER_WRAPPER = `
import { buildAquarium as build } from '/aquarium.js?unwrapped';
export * from '/aquarium.js?unwrapped';
export function buildAquarium(...args) {
  const handle = build(...args);
  const drops = [];
  const dropFood = handle.dropFood;
  handle.dropFood = (...at) => {
    drops.push(at);
    return dropFood(...at);
  };
  window.tankProbe = { handle, drops };
  return handle;
}`;

let host;
let browser;

before(async () => {
  mkdirSync(shots, { recursive: true });
  host = await startHost();
  browser = await launchBrowser({ webgl: true });
});

after(async () => {
  await browser?.close();
  await host?.stop();
});

// Opens the tank page. `hold` is a promise that keeps the renderer module
// back until it settles; `bridge: false` serves the page without any host.
async function openTankPage({ rules = {}, storage = {}, query = '', hold = null, bridge = true, clock = false, viewport = { width: 360, height: 560 } } = {}) {
  const page = await browser.newPage({ viewport });
  const messages = [];
  page.on('console', (message) => messages.push(`${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => messages.push(`pageerror: ${error.message}`));
  page.consoleMessages = messages;
  if (bridge) await page.addInitScript(installFakeHost, { rules: { ...DEFAULT_RULES, ...rules }, storage });
  else {
    await page.addInitScript((items) => {
      for (const [key, value] of Object.entries(items)) localStorage.setItem(key, value);
    }, storage);
    await page.route('**/__native/bridge.js', (route) => route.fulfill({ contentType: 'text/javascript', body: '' }));
  }
  await page.route(/\/aquarium\.js(\?.*)?$/, async (route) => {
    if (new URL(route.request().url()).searchParams.has('unwrapped')) return route.continue();
    await hold;
    return route.fulfill({ contentType: 'text/javascript; charset=utf-8', body: RENDERER_WRAPPER }).catch(() => {});
  });
  if (clock) await page.clock.install({ time: new Date('2026-01-01T00:00:00Z') });
  const url = new URL(host.pageUrl('main', '/index.html'));
  for (const [key, value] of new URLSearchParams(query)) url.searchParams.set(key, value);
  await page.goto(url.href, { waitUntil: 'domcontentloaded' });
  await page.waitForFunction(() => window.MarevoTank !== undefined);
  return page;
}

const problems = (page) => page.consoleMessages.filter((m) => /^pageerror:|shader error|THREE\.WebGLProgram/i.test(m));
const calls = (page, name) => page.evaluate((n) => window.fakeHost.named(n), name);
const emit = (page, event, payload) => page.evaluate(([e, p]) => window.fakeHost.emit(e, p), [event, payload]);
const visible = (page, selector) => page.evaluate((s) => document.querySelector(s).checkVisibility({ visibilityProperty: true }), selector);

// Resolves once the first tank state has been applied.
async function whenStateApplied(page) {
  await page.waitForFunction(() => document.body.dataset.coverage !== undefined && window.fakeHost.named('get_tank_state').length > 0);
}

async function whenRenderer(page) {
  await page.waitForFunction(() => window.tankProbe?.handle.inspect().frame > 1);
}

// Resolves once the page has logged `text`.
async function whenLogged(page, text, timeout) {
  if (page.consoleMessages.includes(`log: ${text}`)) return;
  await page.waitForEvent('console', { predicate: (message) => message.text() === text, timeout });
}

function deferred() {
  let release;
  const promise = new Promise((done) => {
    release = done;
  });
  return { promise, release };
}

describe('start-up and tank state', () => {
  test('every host event is listened to before the state, the budget and the language are asked for', async () => {
    const page = await openTankPage({ rules: { take_update_notice: { value: 'Updated to 0.1.2' } } });
    try {
      await whenStateApplied(page);
      const all = await page.evaluate(() => window.fakeHost.calls);
      const listens = all.filter((c) => c.name === 'listen').map((c) => c.args.event);
      for (const event of [...HOST_EVENTS, 'studio-sync']) assert.ok(listens.includes(event), `listens to ${event}`);
      const lastHostListen = Math.max(...HOST_EVENTS.map((event) => all.findIndex((c) => c.name === 'listen' && c.args.event === event)));
      const stateAt = all.findIndex((c) => c.name === 'get_tank_state');
      const budgetAt = all.findIndex((c) => c.name === 'get_render_budget');
      assert.ok(stateAt > lastHostListen && budgetAt > lastHostListen, JSON.stringify(all.map((c) => c.name)));
      assert.equal(Math.abs(stateAt - budgetAt), 1, 'asked together');
      // A language change between the reply and the listen would be lost.
      const languageAt = all.findIndex((c) => c.name === 'get_language');
      assert.ok(languageAt > lastHostListen, JSON.stringify(all.map((c) => c.name)));
      assert.ok(all.some((c) => c.name === 'take_update_notice'));
      // Read as it is found: the notice goes after 7 s, which a page busy
      // compiling its programs in software GL can let pass before a second read.
      const notice = await page.waitForFunction(() => document.querySelector('#updated-notice[role="status"]')?.textContent);
      assert.equal(await notice.jsonValue(), 'Updated to 0.1.2');
      await page.waitForFunction(() => document.title === 'Marevo · Aquarium');
      const traces = page.consoleMessages.filter((m) => m.startsWith('log: marevo tank-state '));
      assert.deepEqual(traces, [`log: marevo tank-state ${JSON.stringify(MINI)}`]);
    } finally {
      await page.close();
    }
  });

  test('a tank-state-changed older than the applied state is ignored; an equal or newer one is applied', async () => {
    const page = await openTankPage({ rules: { get_tank_state: { value: state({ revision: 5 }) } } });
    try {
      await whenStateApplied(page);
      await whenRenderer(page);
      const tierAfter = (s) =>
        page.evaluate((next) => {
          window.fakeHost.emit('tank-state-changed', next);
          return [document.body.dataset.tier, window.tankProbe.handle.inspect().tier];
        }, s);
      assert.deepEqual(await tierAfter(state({ tier: 'large', revision: 4 })), ['mini', 'mini']);
      assert.deepEqual(await tierAfter(state({ tier: 'large', revision: 5 })), ['large', 'large']);
      assert.deepEqual(await tierAfter(state({ tier: 'mini', revision: 3 })), ['large', 'large']);
      assert.deepEqual(await tierAfter({ ...GIANT, revision: 6 }), ['wallpaper', 'wallpaper']);
      assert.deepEqual(problems(page), []);
    } finally {
      await page.close();
    }
  });

  test('the water tuning reaches the renderer, and a key that goes away falls back to its default', async () => {
    const page = await openTankPage({ rules: { get_tank_state: { value: state({ tuning: { wave: 1.5, rays: 0.5 } }) } } });
    try {
      await whenStateApplied(page);
      await whenRenderer(page);
      const tuning = () => page.evaluate(() => window.tankProbe.handle.inspect().uniforms);
      await page.waitForFunction(() => window.tankProbe.handle.inspect().uniforms.amplitude === 1.5);
      assert.equal((await tuning()).rays, 0.5);
      await emit(page, 'tank-state-changed', state({ revision: 1, tuning: { rays: 3 } }));
      await page.waitForFunction(() => window.tankProbe.handle.inspect().uniforms.rays === 3);
      assert.equal((await tuning()).amplitude, 0.33);
    } finally {
      await page.close();
    }
  });
});

describe('host events and studio signals', () => {
  test('budget, sleep, brightness, decor preview and picks reach the renderer or the studio', async () => {
    const attachedGiant = { ...GIANT, attached: true, coverage: 'desktop', clickThrough: true };
    const page = await openTankPage({ storage: { 'marevo:fx-brightness': 'vivid' } });
    try {
      await whenStateApplied(page);
      await whenRenderer(page);
      const seen = () => page.evaluate(() => window.tankProbe.handle.inspect());
      assert.equal((await seen()).fxBrightness, 'vivid', 'the stored brightness at start');
      const cases = [
        // what, event, payload, renderer field, expected
        ['budget', 'render-budget', 30, 'budget', 30],
        ['brightness signal', 'studio-sync', ['fxBrightness', 'soft', null], 'fxBrightness', 'soft'],
        ['unknown brightness', 'studio-sync', ['fx-brightness', 'blinding', null], 'fxBrightness', 'soft'],
        ['brightness from storage', 'studio-sync', ['fx-brightness', null, null], 'fxBrightness', 'vivid'],
        ['decor drag', 'studio-sync', ['decor-preview', 'moss_ball', { x: 0.5, z: -0.25 }], 'decor.drag', { id: 'moss_ball', pose: { x: 0.5, z: -0.25 } }],
        ['attached giant', 'tank-state-changed', { ...attachedGiant, revision: 1 }, 'sleeping', false],
        ['covered', 'wallpaper-sleep', true, 'sleeping', true],
        ['power mode off', 'tank-state-changed', { ...attachedGiant, powerMode: 'off', revision: 2 }, 'sleeping', false],
        ['power back', 'tank-state-changed', { ...attachedGiant, revision: 3 }, 'sleeping', true],
        ['detached', 'tank-state-changed', { ...GIANT, revision: 4 }, 'sleeping', false],
        ['attached again', 'tank-state-changed', { ...attachedGiant, revision: 5 }, 'sleeping', false],
      ];
      for (const [what, event, payload, field, expected] of cases) {
        await emit(page, event, payload);
        const report = await seen();
        assert.deepEqual(
          field.split('.').reduce((part, key) => part?.[key], report),
          expected,
          what,
        );
      }
      await emit(page, 'studio-sync', ['pick', 'glow_crystal', null]);
      assert.deepEqual(
        (await calls(page, 'toggle_studio')).map((c) => c.args),
        [{ selected: 'glow_crystal', force: true }],
      );
      assert.deepEqual(problems(page), []);
    } finally {
      await page.close();
    }
  });

  test('labels follow the host language; the tank is highlighted for 2.7 s', async () => {
    const gate = deferred();
    const rules = { get_language: { value: ['zh-CN', true] }, take_update_notice: { error: 'no notice today' } };
    const page = await openTankPage({ hold: gate.promise, clock: true, rules });
    try {
      await whenStateApplied(page);
      assert.equal(await page.evaluate(() => document.getElementById('error').hidden), true, 'a failed notice is dropped');
      await page.waitForFunction(() => document.documentElement.lang === 'zh-CN');
      const labels = () =>
        page.evaluate(() => ({
          title: document.title,
          hint: document.getElementById('first-fish-hint').textContent,
          studio: document.getElementById('studio-toggle').textContent,
          stored: localStorage.getItem('marevo.language'),
        }));
      assert.deepEqual(await labels(), { title: 'Marevo · 水族缸', hint: '点这里画你的第一条鱼', studio: '工作台', stored: 'zh-CN' });
      await emit(page, 'language-changed', ['en', true]);
      assert.deepEqual(await labels(), { title: 'Marevo · Aquarium', hint: 'Click here to draw your first fish', studio: 'Studio', stored: 'en' });

      await page.clock.pauseAt(new Date('2026-01-01T00:01:00Z'));
      const highlighted = () => page.evaluate(() => document.getElementById('app').classList.contains('onboarding-highlight'));
      await emit(page, 'onboarding-highlight-tank', null);
      assert.equal(await highlighted(), true);
      await page.clock.runFor(2600);
      assert.equal(await highlighted(), true);
      await page.clock.runFor(200);
      assert.equal(await highlighted(), false);
    } finally {
      gate.release();
      await page.close();
    }
  });
});

describe('feeding', () => {
  test('a feed id is honoured once among the last 32; the F key feeds unless it is a shortcut or typing', async () => {
    const page = await openTankPage();
    try {
      await whenStateApplied(page);
      await whenRenderer(page);
      const drops = () => page.evaluate(() => window.tankProbe.drops.length);
      const feedSignal = (id) => emit(page, 'studio-sync', ['feed', id, null]);
      for (let k = 0; k < 3; k++) await feedSignal('pellet-a');
      assert.equal(await drops(), 1, 'three signals with one id');
      // The storage key of another window counts as the same request.
      await page.evaluate(() => window.dispatchEvent(new StorageEvent('storage', { key: 'marevo:feed', newValue: 'pellet-a' })));
      assert.equal(await drops(), 1);
      for (let k = 0; k < 32; k++) await feedSignal(`other-${k}`);
      assert.equal(await drops(), 33);
      await feedSignal('pellet-a');
      assert.equal(await drops(), 34, 'forgotten after 32 newer ids');

      const keyCases = [
        // what, key, expected extra drops
        ['plain F', 'f', 1],
        ['shift F', 'Shift+F', 1],
        ['ctrl F', 'Control+f', 0],
        ['alt F', 'Alt+f', 0],
      ];
      for (const [what, key, extra] of keyCases) {
        const before = await drops();
        await page.keyboard.press(key);
        assert.equal(await drops(), before + extra, what);
      }
      const before = await drops();
      const typed = await page.evaluate(() => {
        const field = document.createElement('input');
        document.body.append(field);
        field.dispatchEvent(new KeyboardEvent('keydown', { key: 'f', bubbles: true }));
        window.dispatchEvent(new KeyboardEvent('keydown', { key: 'f', repeat: true }));
        const handled = new KeyboardEvent('keydown', { key: 'f', cancelable: true });
        handled.preventDefault();
        window.dispatchEvent(handled);
        field.remove();
        return window.tankProbe.drops.length;
      });
      assert.equal(typed, before, 'typing, a repeat and an already handled key do not feed');
    } finally {
      await page.close();
    }
  });

  test('ten feeds before the renderer exists drop food eight times once it does', async () => {
    const gate = deferred();
    const page = await openTankPage({ hold: gate.promise });
    try {
      await page.waitForFunction(() => window.fakeHost.listening().includes('studio-sync'));
      for (let k = 0; k < 10; k++) await emit(page, 'studio-sync', ['feed', `early-${k}`, null]);
      assert.equal(await page.evaluate(() => window.MarevoTank.dropFood()), 0, 'no renderer yet');
      assert.equal(await page.evaluate(() => window.tankProbe), undefined);
      gate.release();
      await page.waitForFunction(() => window.tankProbe !== undefined);
      assert.equal(await page.evaluate(() => window.tankProbe.drops.length), 8);
    } finally {
      gate.release();
      await page.close();
    }
  });
});

describe('error line', () => {
  test('a failing command shows "Marevo：" and its message, and hides after 4.5 s', async () => {
    const gate = deferred();
    const page = await openTankPage({ hold: gate.promise, clock: true });
    try {
      await whenStateApplied(page);
      await page.clock.pauseAt(new Date('2026-01-01T00:01:00Z'));
      await page.click('#studio-toggle');
      await page.waitForFunction(() => !document.getElementById('error').hidden);
      assert.equal(await page.textContent('#error'), 'Marevo：command toggle_studio not found');
      assert.deepEqual(await calls(page, 'toggle_studio'), [{ name: 'toggle_studio', args: { selected: null, force: true } }]);
      await page.clock.runFor(4400);
      assert.equal(await page.evaluate(() => document.getElementById('error').hidden), false);
      await page.clock.runFor(200);
      assert.equal(await page.evaluate(() => document.getElementById('error').hidden), true);

      await emit(page, 'wallpaper-error', '无法进入壁纸模式');
      assert.equal(await page.textContent('#error'), 'Marevo：无法进入壁纸模式');
      assert.equal(await visible(page, '#error'), true);
    } finally {
      gate.release();
      await page.close();
    }
  });
});

describe('MarevoTank', () => {
  test('setTankTier("ultra") asks the host for the giant tank and answers its capacity; unknown names throw', async () => {
    const page = await openTankPage({ rules: { set_tank_tier: { value: { ...GIANT, revision: 1 } } } });
    try {
      await whenStateApplied(page);
      const info = await page.evaluate(() => window.MarevoTank.setTankTier('ultra'));
      assert.deepEqual(info, { tier: 'wallpaper', capacity: 50 });
      assert.deepEqual(await calls(page, 'set_tank_tier'), [{ name: 'set_tank_tier', args: { tier: 'wallpaper' } }]);
      assert.equal(await page.evaluate(() => document.body.dataset.tier), 'wallpaper');
      assert.equal(await page.evaluate(() => window.tankProbe.handle.inspect().tier), 'wallpaper', 'waited for the renderer');
      const refused = await page.evaluate(() => {
        try {
          window.MarevoTank.setTankTier('Giant');
          return 'no throw';
        } catch (error) {
          return error.message;
        }
      });
      assert.equal(refused, '未知鱼缸模式');
      assert.equal((await calls(page, 'set_tank_tier')).length, 1);
    } finally {
      await page.close();
    }
  });

  test('is frozen and not writable; argument checks throw; ripple listeners are isolated', async () => {
    const page = await openTankPage();
    try {
      await whenRenderer(page);
      const result = await page.evaluate(() => {
        const tank = window.MarevoTank;
        const descriptor = Object.getOwnPropertyDescriptor(window, 'MarevoTank');
        window.MarevoTank = null;
        const message = (work) => {
          try {
            work();
            return 'no throw';
          } catch (error) {
            return error.message;
          }
        };
        const seen = [];
        const removeBad = tank.onRipple(() => {
          throw new Error('listener fault');
        });
        const removeGood = tank.onRipple((r) => seen.push(r.source));
        const first = tank.triggerRipple({ x: 0.2, z: 0.1 });
        removeGood();
        removeBad();
        tank.triggerRipple({ x: -0.3, z: 0.2 });
        return {
          frozen: Object.isFrozen(tank),
          writable: descriptor.writable,
          configurable: descriptor.configurable,
          still: window.MarevoTank === tank,
          ripple: message(() => tank.onRipple('nope')),
          roster: message(() => tank.setFishRoster({})),
          first,
          seen,
          tier: tank.getTier(),
          capacity: tank.getCapacity(),
          info: tank.getCapacityInfo(),
          infoFrozen: Object.isFrozen(tank.getCapacityInfo()),
        };
      });
      assert.deepEqual(result, {
        frozen: true,
        writable: false,
        configurable: false,
        still: true,
        ripple: 'onRipple 需要回调函数',
        roster: 'setFishRoster 需要数组',
        first: true,
        seen: ['external'],
        tier: 'mini',
        capacity: 10,
        info: { tier: 'mini', capacity: 10 },
        infoFrozen: true,
      });
      assert.ok(
        page.consoleMessages.some((m) => m.startsWith('error: Marevo onRipple:')),
        page.consoleMessages.join('\n'),
      );
      assert.deepEqual(await page.evaluate(() => window.MarevoTank.setFishRoster([{ id: 'c1' }])), { tier: 'mini', capacity: 10 });
    } finally {
      await page.close();
    }
  });
});

describe('controls', () => {
  // Every button of both bars, visible or not.
  const shownButtons = (page) =>
    page.evaluate(() =>
      [...document.querySelectorAll('#mini-hud button, #fullscreen-hud button')]
        .filter((b) => b.checkVisibility({ visibilityProperty: true }))
        .map((b) => b.id || b.dataset.viewChoice),
    );

  test('each tier shows its own controls, and click-through shows none at all', async () => {
    const page = await openTankPage();
    try {
      await whenStateApplied(page);
      const cases = [
        // state, buttons shown
        [state({}), ['studio-toggle', 'mini-wallpaper', 'close-app']],
        [state({ tier: 'large' }), ['studio-toggle', 'close-app']],
        [GIANT, ['orbit3d', 'immersive', 'exit-fullscreen', 'fullscreen-studio', 'fullscreen-wallpaper', 'close-app']],
        [state({ clickThrough: true }), []],
        [state({ tier: 'large', clickThrough: true }), []],
        [{ ...GIANT, attached: true, coverage: 'desktop', clickThrough: true }, []],
        [state({ attached: true, coverage: 'desktop', clickThrough: true }), []],
      ];
      let revision = 1;
      for (const [next, shown] of cases) {
        await emit(page, 'tank-state-changed', { ...next, revision: revision++ });
        assert.deepEqual(await shownButtons(page), shown, JSON.stringify(next));
      }
      assert.equal(await page.evaluate(() => document.body.classList.contains('click-through')), true);
      assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('app')).pointerEvents), 'none');
    } finally {
      await page.close();
    }
  });

  test('pressing a wallpaper button twice quickly sends one set_wallpaper_attachment; a failure frees the buttons', async () => {
    const page = await openTankPage({ rules: { set_wallpaper_attachment: { hold: true } } });
    try {
      await whenStateApplied(page);
      const pressTwice = () =>
        page.evaluate(() => {
          const button = document.getElementById('mini-wallpaper');
          button.click();
          button.click();
          return [button.disabled, document.getElementById('fullscreen-wallpaper').disabled];
        });
      assert.deepEqual(await pressTwice(), [true, true]);
      assert.deepEqual(await calls(page, 'set_wallpaper_attachment'), [{ name: 'set_wallpaper_attachment', args: { attached: true } }]);
      await page.evaluate(() => window.fakeHost.release('set_wallpaper_attachment', { error: '桌面层不可用' }));
      await page.waitForFunction(() => !document.getElementById('mini-wallpaper').disabled);
      assert.equal(await page.textContent('#error'), 'Marevo：桌面层不可用');
      await pressTwice();
      assert.equal((await calls(page, 'set_wallpaper_attachment')).length, 2);
      const attached = state({ attached: true, coverage: 'desktop', clickThrough: true, revision: 1 });
      await page.evaluate((s) => window.fakeHost.release('set_wallpaper_attachment', { value: s }), attached);
      await page.waitForFunction(() => document.body.classList.contains('attached'));
      await page.evaluate(() => document.getElementById('mini-wallpaper').click());
      assert.equal((await calls(page, 'set_wallpaper_attachment')).length, 2, 'not while attached');
    } finally {
      await page.close();
    }
  });

  test('Escape leaves full screen only for the detached giant tank in full screen', async () => {
    const page = await openTankPage({ rules: { set_giant_fullscreen: { value: { ...GIANT, coverage: 'workarea', viewMode: 'orbit3d', revision: 50 } } } });
    try {
      await whenStateApplied(page);
      const cases = [
        // state, Escape sends set_giant_fullscreen
        [{ ...GIANT, coverage: 'workarea', viewMode: 'orbit3d' }, false],
        [state({}), false],
        [{ ...GIANT, attached: true, coverage: 'desktop' }, false],
        [GIANT, true],
      ];
      let revision = 1;
      for (const [next, sends] of cases) {
        await emit(page, 'tank-state-changed', { ...next, revision: revision++ });
        const before = (await calls(page, 'set_giant_fullscreen')).length;
        await page.keyboard.press('Escape');
        const sent = await calls(page, 'set_giant_fullscreen');
        assert.equal(sent.length, before + (sends ? 1 : 0), JSON.stringify(next));
        if (sends) assert.deepEqual(sent.at(-1).args, { enabled: false });
      }
      await page.waitForFunction(() => document.body.dataset.coverage === 'workarea');
    } finally {
      await page.close();
    }
  });

  test('the full-screen button reads by coverage and switches it', async () => {
    const page = await openTankPage({ rules: { set_giant_fullscreen: { value: { ...GIANT, revision: 9 } } } });
    try {
      await whenStateApplied(page);
      // The label, and the tooltip the page draws (the web view's own would
      // stay shown over the new label after a click): its text, whether it
      // shows, and the button's accessible name. No native title is set.
      const label = () =>
        page.evaluate(() => {
          const button = document.getElementById('exit-fullscreen');
          const tip = document.getElementById(button.getAttribute('aria-describedby'));
          return [button.textContent, button.getAttribute('aria-label'), tip?.textContent, button.title];
        });
      const tipShown = () => page.evaluate(() => document.getElementById('exit-fullscreen-tip')?.hidden === false);
      await emit(page, 'tank-state-changed', { ...GIANT, revision: 1 });
      assert.deepEqual(await label(), ['Exit full screen', 'Exit full screen (Esc)', 'Exit full screen (Esc)', '']);
      await emit(page, 'tank-state-changed', { ...GIANT, coverage: 'workarea', viewMode: 'orbit3d', revision: 2 });
      assert.deepEqual(await label(), ['Cover screen', 'Cover screen', 'Cover screen', '']);
      await page.hover('#exit-fullscreen');
      await page.waitForFunction(() => document.getElementById('exit-fullscreen-tip')?.hidden === false);
      await page.click('#exit-fullscreen');
      assert.deepEqual(
        (await calls(page, 'set_giant_fullscreen')).map((c) => c.args),
        [{ enabled: true }],
      );
      await page.waitForFunction(() => document.body.dataset.coverage === 'fullscreen');
      assert.deepEqual(await label(), ['Exit full screen', 'Exit full screen (Esc)', 'Exit full screen (Esc)', '']);
      assert.equal(await tipShown(), false, 'no tooltip of the old label stays over the new one');
      // A new hover shows the new label's tooltip.
      await page.mouse.move(4, 4);
      await page.hover('#exit-fullscreen');
      await page.waitForFunction(() => document.getElementById('exit-fullscreen-tip')?.hidden === false);
      assert.equal(await page.evaluate(() => document.getElementById('exit-fullscreen-tip').textContent), 'Exit full screen (Esc)');
      // The tooltip is the language's own row, as the label is; a change of
      // its text hides what was shown.
      await emit(page, 'language-changed', ['ja', true]);
      assert.deepEqual(await label(), ['全画面を終了', '全画面を終了（Esc）', '全画面を終了（Esc）', '']);
      assert.equal(await tipShown(), false);
      await emit(page, 'tank-state-changed', { ...GIANT, coverage: 'workarea', revision: 10 });
      assert.deepEqual(await label(), ['画面全体に表示', '画面全体に表示', '画面全体に表示', '']);
      // The chosen view keeps its light pill under the pointer.
      const pill = '#hud-view-mode [data-view-choice="immersive"]';
      const look = () =>
        page.evaluate((s) => [getComputedStyle(document.querySelector(s)).backgroundColor, getComputedStyle(document.querySelector(s)).color], pill);
      const resting = await look();
      await page.hover(pill);
      assert.deepEqual(await look(), resting);
      assert.equal(resting[0], 'rgb(213, 244, 235)');
    } finally {
      await page.close();
    }
  });
});

describe('drawn fish', () => {
  test('the first-fish hint shows without drawn fish in the tank and opens the drawing board', async () => {
    const page = await openTankPage();
    try {
      await whenStateApplied(page);
      assert.equal(await visible(page, '#first-fish-hint'), true);
      assert.equal(await page.textContent('#first-fish-hint'), 'Click here to draw your first fish');
      await page.click('#first-fish-hint');
      assert.deepEqual(
        (await calls(page, 'toggle_studio')).map((c) => c.args),
        [{ selected: '__draw__', force: true }],
      );

      const records = [
        // what the record holds, hint shown
        ['nothing', null, true],
        ['unreadable text', '{"fish": [', true],
        ['no list', JSON.stringify({ fish: 'many' }), true],
        ['a fish in storage', JSON.stringify({ fish: [drawnFish('draw-a', false)] }), true],
        ['a bad entry and one in the tank', JSON.stringify({ fish: [{ id: 'draw-' }, 7, drawnFish('draw-b')] }), false],
        ['a fish not a PNG', JSON.stringify({ fish: [{ ...drawnFish('draw-c'), png: 'data:text/html,<b>x</b>' }] }), true],
        ['a PNG in name only', JSON.stringify({ fish: [{ ...drawnFish('draw-d'), png: 'data:image/png;base64,iVBORw0KGgo=' }] }), true],
        ['a fish without a name', JSON.stringify({ fish: [{ ...drawnFish('draw-e'), name: ' ' }] }), true],
        ['an ink map of other art', JSON.stringify({ fish: [{ ...drawnFish('draw-f'), inkMap: widerPng() }] }), false],
      ];
      for (const [what, text, shown] of records) {
        await page.evaluate((value) => {
          if (value === null) localStorage.removeItem('marevo.m22.draw-fish.v1');
          else localStorage.setItem('marevo.m22.draw-fish.v1', value);
        }, text);
        await emit(page, 'studio-sync', ['draw', null, null]);
        assert.equal(await visible(page, '#first-fish-hint'), shown, what);
      }
      assert.deepEqual(problems(page), []);
    } finally {
      await page.close();
    }
  });

  test('the renderer takes the fish in the tank and the tray hears its count; the qa parameter hides the hint', async () => {
    const storage = { 'marevo.m22.draw-fish.v1': JSON.stringify({ fish: [drawnFish('draw-x'), drawnFish('draw-y', false)] }) };
    const page = await openTankPage({ storage, query: 'qa=1' });
    try {
      await whenRenderer(page);
      await page.waitForFunction(() => window.fakeHost.named('set_tray_fish_count').length > 0);
      const seen = await page.evaluate(() => window.tankProbe.handle.inspect().fish);
      assert.equal(seen.wanted, 1);
      const [tray] = await calls(page, 'set_tray_fish_count');
      assert.deepEqual(tray.args, { count: seen.count });
      assert.equal(await visible(page, '#first-fish-hint'), false);
      assert.equal(await page.evaluate(() => document.body.classList.contains('browser-preview')), false);
    } finally {
      await page.close();
    }
  });
});

describe('catalog fish', () => {
  test('a vault holding two catalog fish shows two more fish swimming, with their doodle skins', async () => {
    const storage = {
      'marevo.m22.draw-fish.v1': JSON.stringify({ fish: [drawnFish('draw-x')] }),
      'marevo.m2.presentation.v1': JSON.stringify(['cat-tetra', 'cat-betta']),
    };
    const vault = vaultView({
      fish: [fishRow('cat-tetra', 'overtime_fish', 'golden', 'common'), fishRow('cat-betta', 'sunset_betta', 'normal', 'rare')],
      onboarding_done: true,
      starter_available: false,
    });
    const page = await openTankPage({ storage, query: 'qa=1', rules: { vault_get_state: { value: vault } } });
    const fishReport = () => page.evaluate(() => window.tankProbe.handle.inspect().fish);
    try {
      await whenRenderer(page);
      await page.waitForFunction(() => window.tankProbe.handle.inspect().fish.catalog === 2);
      const first = await fishReport();
      // The drawn fish and, beside it, the vault's two.
      assert.equal(first.count, 3);
      assert.equal(first.wanted, 3);
      assert.deepEqual(
        first.catalogFish.map((f) => [f.id, f.skin]),
        [
          ['cat-tetra', 'Doodle / neon-tetra / gilded'],
          ['cat-betta', 'Doodle / betta / standard'],
        ],
      );
      // They swim: every head moves while the tank draws.
      const frame = await page.evaluate(() => window.tankProbe.handle.inspect().frame);
      await page.waitForFunction((f) => window.tankProbe.handle.inspect().frame > f + 30, frame);
      const later = await fishReport();
      for (const [i, fish] of later.catalogFish.entries()) {
        const moved = Math.hypot(...fish.head.map((v, k) => v - first.catalogFish[i].head[k]));
        assert.ok(moved > 0.01, `${fish.id} moved ${moved}`);
      }
      // The tray hears every fish that swims.
      await page.waitForFunction(() => window.fakeHost.named('set_tray_fish_count').some((c) => c.args.count === 3));
      const png = await page.screenshot();
      writeFileSync(join(shots, 'two-catalog-fish.png'), png);
      assert.ok(lumaVariance(decodePng(png)) > 20, 'the picture is not blank');
      assert.deepEqual(problems(page), []);
    } finally {
      await page.close();
    }
  });
});

describe('cat glass', () => {
  // The cat beside the attached mini tank, as the host reports it.
  const ATTACHED = state({ attached: true, coverage: 'desktop', clickThrough: true, wallpaperBacking: false });
  const peerAt = (ts) => ({ v: 1, ts, catSide: 'right', catRect: [0.86, 0.59, 0.36, 0.4], catEvent: null });
  // Few frames, so the page's clock can be run for seconds in software GL.
  const LOW_BUDGET = 4;

  test('reports go one at a time, heartbeats only while the cat can see the tank, and a lost peer clears the side', async () => {
    const page = await openTankPage({
      clock: true,
      viewport: { width: 160, height: 240 },
      rules: { publish_fish_glass: { hold: true }, get_render_budget: { value: LOW_BUDGET } },
    });
    const reports = () => page.evaluate(() => window.fakeHost.named('publish_fish_glass').map((c) => c.args.report));
    // The cat stays fresh while the page's clock runs, so what is sent is
    // a heartbeat, not the report of a cat gone stale.
    const catHere = async () => emit(page, 'cat-glass-peer', peerAt(await page.evaluate(() => Date.now())));
    const sentDuring = async (ms) => {
      await catHere();
      const before = (await reports()).length;
      await page.clock.runFor(ms);
      return (await reports()).length - before;
    };
    try {
      await whenStateApplied(page);
      await page.waitForFunction(() => window.fakeHost.heldCount('publish_fish_glass') === 1);
      await page.clock.pauseAt(new Date('2026-01-01T00:01:00Z'));
      const [first] = await reports();
      assert.equal(first.catSide, null);
      assert.equal(first.state, 'idle');

      await emit(page, 'tank-state-changed', { ...ATTACHED, revision: 1 });
      assert.equal(await sentDuring(700), 0, 'nothing more goes while a report is in flight');
      await page.evaluate(() => {
        window.fakeHost.rule('publish_fish_glass', { value: null });
        window.fakeHost.release('publish_fish_glass', { value: null });
      });
      await page.waitForFunction(() => window.fakeHost.named('publish_fish_glass').length === 2);
      assert.equal((await reports())[1].catSide, 'right', 'the newest waiting report goes next');

      assert.ok((await sentDuring(1100)) >= 2, 'attached, awake and drawing: a heartbeat every 500 ms');
      await emit(page, 'render-budget', 0);
      assert.equal(await sentDuring(700), 0, 'budget 0');
      await emit(page, 'render-budget', LOW_BUDGET);
      await emit(page, 'wallpaper-sleep', true);
      assert.equal(await sentDuring(700), 0, 'asleep');
      await emit(page, 'wallpaper-sleep', false);
      await emit(page, 'tank-state-changed', { ...ATTACHED, attached: false, coverage: 'windowed', clickThrough: false, revision: 2 });
      await page.clock.runFor(100);
      assert.equal(await sentDuring(700), 0, 'detached');

      await emit(page, 'tank-state-changed', { ...ATTACHED, revision: 3 });
      await catHere();
      await page.clock.runFor(100);
      assert.equal((await reports()).at(-1).catSide, 'right');
      await emit(page, 'cat-glass-peer', null);
      await page.clock.runFor(100);
      const last = (await reports()).at(-1);
      assert.equal(last.catSide, null, 'the cat left');
      assert.equal(last.state, 'idle');
      for (const report of await reports()) {
        for (const key of ['glass', 'glance']) assert.ok(report[key] === null || report[key].every(Number.isFinite), `${key} ${report[key]}`);
      }
      assert.deepEqual(problems(page), []);
    } finally {
      await page.close();
    }
  });
});

describe('wallpaper backdrop', () => {
  const backdrop = (patch) => ({ viewport: [950, 40, 1615, 976], surfaces: [[0, 0, 1920, 1080]], style: 'fit', color: '#c0b0a0', dataUrl: PNG, ...patch });
  const surfaces = (page) =>
    page.evaluate(() =>
      [...document.querySelectorAll('#mini-wallpaper-backdrop > .mini-wallpaper-surface')].map((d) => ({
        box: [d.style.left, d.style.top, d.style.width, d.style.height].map(parseFloat),
        size: d.style.backgroundSize,
        repeat: d.style.backgroundRepeat,
        color: d.style.backgroundColor,
      })),
    );
  // Long enough for a reply that was not dropped to decode its image and land.
  const settle = (page) =>
    page.evaluate(async (url) => {
      const image = new Image();
      image.src = url;
      await image.decode();
      await new Promise((done) => setTimeout(done, 100));
      return document.getElementById('mini-wallpaper-backdrop').children.length;
    }, PNG);

  test('the attached mini tank lays the wallpaper out in percent of its window; a late reply after switching off is dropped', async () => {
    const renderer = deferred();
    const attached = state({ attached: true, coverage: 'desktop' });
    const page = await openTankPage({
      hold: renderer.promise,
      rules: { get_tank_state: { value: attached }, get_mini_wallpaper_backing: { value: backdrop() } },
    });
    try {
      await page.waitForSelector('#mini-wallpaper-backdrop > .mini-wallpaper-surface');
      const [fit] = await surfaces(page);
      const expected = [-142.857142, -4.273504, 288.721804, 115.384615];
      fit.box.forEach((value, i) => assert.ok(Math.abs(value - expected[i]) < 1e-3, `${fit.box} ${expected}`));
      assert.equal(fit.size, 'contain');
      assert.equal(fit.color, 'rgb(192, 176, 160)');
      assert.equal(await visible(page, '#mini-wallpaper-backdrop'), true);

      // A refresh is held; the backing goes off meanwhile; the reply lands late.
      await page.evaluate(() => window.fakeHost.rule('get_mini_wallpaper_backing', { hold: true }));
      await emit(page, 'mini-wallpaper-rect', [950, 40, 1615, 976]);
      await page.waitForFunction(() => window.fakeHost.heldCount('get_mini_wallpaper_backing') === 1);
      assert.equal((await surfaces(page)).length, 1, 'a refresh keeps the old surfaces meanwhile');
      await emit(page, 'tank-state-changed', { ...attached, wallpaperBacking: false, revision: 1 });
      assert.equal(await page.evaluate(() => document.getElementById('mini-wallpaper-backdrop').hidden), true);
      await page.evaluate((value) => window.fakeHost.release('get_mini_wallpaper_backing', { value }), backdrop({ style: 'tile' }));
      assert.equal(await settle(page), 0);

      // On again: tile repeats from the top left; two monitors, one outside the window.
      const twoScreens = backdrop({
        style: 'tile',
        surfaces: [
          [0, 0, 1920, 1080],
          [1920, 0, 3840, 1080],
        ],
      });
      await page.evaluate((value) => window.fakeHost.rule('get_mini_wallpaper_backing', { value }), twoScreens);
      await emit(page, 'tank-state-changed', { ...attached, revision: 2 });
      await page.waitForSelector('#mini-wallpaper-backdrop > .mini-wallpaper-surface');
      const tiles = await surfaces(page);
      assert.equal(tiles.length, 1);
      assert.equal(tiles[0].repeat, 'repeat');
      // The 1 x 1 picture at its own size on a 1920 x 1080 screen.
      assert.deepEqual(
        tiles[0].size
          .split(' ')
          .map(parseFloat)
          .map((v) => v.toFixed(6)),
        [(100 / 1920).toFixed(6), (100 / 1080).toFixed(6)],
      );

      // A failed or empty answer leaves the solid fallback.
      await page.evaluate(() => window.fakeHost.rule('get_mini_wallpaper_backing', { value: null }));
      await emit(page, 'tank-state-changed', { ...attached, wallpaperBacking: false, revision: 3 });
      await emit(page, 'tank-state-changed', { ...attached, revision: 4 });
      assert.equal(await settle(page), 0);
      const fallback = await page.evaluate(() => getComputedStyle(document.getElementById('mini-wallpaper-backdrop')).backgroundColor);
      assert.equal(fallback, 'rgb(23, 39, 42)');
      assert.equal(await visible(page, '#mini-wallpaper-backdrop'), true);
      assert.equal((await calls(page, 'get_mini_wallpaper_backing')).length, 4);
      assert.deepEqual(problems(page), []);
    } finally {
      renderer.release();
      await page.close();
    }
  });
});

describe('browser preview without a host', () => {
  test('sizes the tank like the host, keeps the wallpaper buttons off and explains closing', async () => {
    const page = await openTankPage({ bridge: false, viewport: { width: 900, height: 600 } });
    try {
      await page.waitForFunction(() => document.body.dataset.coverage === 'windowed');
      const layout = await page.evaluate(() => {
        const r = document.getElementById('app').getBoundingClientRect();
        return {
          preview: document.body.classList.contains('browser-preview'),
          box: [Math.round(r.left), Math.round(r.width), Math.round(r.height)],
          wallpaperOff: document.getElementById('mini-wallpaper').disabled,
        };
      });
      assert.deepEqual(layout, { preview: true, box: [603, 297, 600], wallpaperOff: true });
      await page.click('#close-app');
      assert.equal(await page.textContent('#hud-status'), 'Browser preview: the native desktop app exits Marevo directly.');
      assert.equal(await visible(page, '#hud-status'), true);
      await page.evaluate(() => window.MarevoTank.setTankTier('half'));
      const large = await page.evaluate(() => {
        const r = document.getElementById('app').getBoundingClientRect();
        return [document.body.dataset.tier, Math.round(r.top), Math.round(r.width), Math.round(r.height)];
      });
      assert.deepEqual(large, ['large', 84, 486, 432]);
    } finally {
      await page.close();
    }
  });
});

describe('screenshots', () => {
  test('the page says once that a frame with water is on the screen, then once that the full picture is', async () => {
    const gate = deferred();
    const page = await openTankPage({ hold: gate.promise, viewport: { width: 320, height: 540 } });
    try {
      const first = whenLogged(page, 'marevo first-frame', 240000).then(() => page.screenshot());
      const full = whenLogged(page, 'marevo full-picture', 240000);
      gate.release();
      const atFirst = decodePng(await first);
      writeFileSync(join(shots, 'mini-first-frame.png'), await first);
      assert.ok(showsAquarium(atFirst), 'the water shows when the first frame is signalled');
      await full;
      await page.waitForFunction((n) => window.tankProbe.handle.inspect().frame >= n, (await page.evaluate(() => window.tankProbe.handle.inspect().frame)) + 3);
      const signals = page.consoleMessages.filter((m) => /marevo (first-frame|full-picture)/.test(m));
      assert.deepEqual(signals, ['log: marevo first-frame', 'log: marevo full-picture']);
      const { startup } = await page.evaluate(() => window.tankProbe.handle.inspect());
      assert.equal(startup.phase, 'full');
      assert.ok(startup.firstFrame >= 1 && startup.fullFrame > startup.firstFrame, JSON.stringify(startup));
      assert.deepEqual(problems(page), []);
    } finally {
      await page.close();
    }
  });

  test('the mini tank page draws the aquarium with its controls', async () => {
    const page = await openTankPage({ viewport: { width: 320, height: 540 } });
    try {
      await whenStateApplied(page);
      await whenLogged(page, 'marevo full-picture', 240000);
      const png = await page.screenshot();
      writeFileSync(join(shots, 'mini.png'), png);
      const variance = lumaVariance(decodePng(png));
      assert.ok(variance > 20, `the tank page looks blank (variance ${variance.toFixed(1)})`);
      assert.deepEqual(problems(page), []);
    } finally {
      await page.close();
    }
  });
});
