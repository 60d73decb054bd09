// The tank state as the page applies it, and the bars, classes and labels
// it shows for each state.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { STORAGE_KEYS } from '../../../web/lib/storage-keys.js';
import { createPage } from '../../../web/tank-page/page.js';
import { apply, evaluateSleep, setBudget, setFullscreen, tankChange } from '../../../web/tank-page/tank-state.js';
import { MINI_STATE, callsTo, fakeRenderer, fakeSession, settle, tankPageGlobals } from '../../support/tank-page.mjs';

const state = (patch) => ({ ...MINI_STATE, ...patch });
const GIANT = state({ tier: 'wallpaper', coverage: 'fullscreen', viewMode: 'immersive' });
const ATTACHED_MINI = state({ attached: true, coverage: 'desktop', clickThrough: true });

function tankPage(t, options) {
  const globals = tankPageGlobals(t, { rules: { get_mini_wallpaper_backing: { value: null } }, ...options });
  const page = createPage();
  page.session = fakeSession();
  return { ...globals, page };
}

// The controls shown in both bars, by id or view choice.
function shownControls(page) {
  const { els } = page;
  const bars = [els.miniHud, els.fullscreenHud].filter((bar) => !bar.hidden);
  const shown = (node) => !node.hidden && (node.parentNode === null || shown(node.parentNode));
  return bars.flatMap((bar) => bar.querySelectorAll('button').filter(shown)).map((button) => button.id || button.dataset.viewChoice);
}

describe('applying a tank state', () => {
  test('an older revision is refused; an equal or newer one is applied, made consistent with its tier', (t) => {
    const { page } = tankPage(t);
    assert.equal(apply(page, state({ revision: 5 })), true);
    const cases = [
      // what, next, applied, the tier then shown
      ['older', state({ tier: 'large', revision: 4 }), false, 'mini'],
      ['equal', state({ tier: 'large', revision: 5 }), true, 'large'],
      ['older again', state({ tier: 'mini', revision: 3 }), false, 'large'],
      ['not a record', null, false, 'large'],
      // An unreadable tier is the mini tank; the alias names the giant.
      ['unknown tier', state({ tier: 'huge', revision: 6 }), true, 'mini'],
      ['alias', state({ tier: 'giant', revision: 7 }), true, 'wallpaper'],
    ];
    for (const [what, next, applied, tier] of cases) {
      assert.equal(apply(page, next), applied, what);
      assert.equal(document.body.dataset.tier, tier, what);
      assert.equal(page.state.tier, tier, what);
    }
    // The giant from an alias covers the screen; the view it names is kept.
    assert.deepEqual([document.body.dataset.coverage, document.body.dataset.viewMode], ['fullscreen', 'orbit3d']);
    assert.equal(page.session.synced.length, 4);
  });

  test('the body carries the tier, coverage, view and the state classes', (t) => {
    const { page } = tankPage(t);
    apply(page, state({ centered: true, revision: 1 }));
    assert.deepEqual(document.body.classList.contains('centered'), true);
    assert.equal(document.body.classList.contains('browser-preview'), false);
    apply(page, { ...ATTACHED_MINI, revision: 2 });
    assert.deepEqual(
      ['click-through', 'centered', 'attached'].map((name) => document.body.classList.contains(name)),
      [true, false, true],
    );
    assert.deepEqual({ ...document.body.dataset }, { tier: 'mini', coverage: 'desktop', viewMode: 'orbit3d' });
  });

  test('each tier shows its own controls; click-through and the attached tank hide the full-screen bar', (t) => {
    const { page } = tankPage(t);
    const cases = [
      [state({}), ['studio-toggle', 'mini-wallpaper', 'close-app']],
      [state({ tier: 'large' }), ['studio-toggle', 'close-app']],
      [GIANT, ['orbit3d', 'immersive', 'exit-fullscreen', 'fullscreen-studio', 'fullscreen-wallpaper', 'close-app']],
      [
        { ...GIANT, coverage: 'workarea', viewMode: 'orbit3d' },
        ['orbit3d', 'immersive', 'exit-fullscreen', 'fullscreen-studio', 'fullscreen-wallpaper', 'close-app'],
      ],
      // The page's style hides what is left under click-through.
      [state({ clickThrough: true }), ['studio-toggle', 'mini-wallpaper']],
      [{ ...GIANT, attached: true, coverage: 'desktop' }, []],
    ];
    let revision = 1;
    for (const [next, shown] of cases) {
      apply(page, { ...next, revision: revision++ });
      assert.deepEqual(shownControls(page), shown, JSON.stringify(next));
    }
  });

  test('the view buttons press the current view and are off while attached', (t) => {
    const { page } = tankPage(t);
    const buttons = () =>
      page.els.viewGroup.querySelectorAll('[data-view-choice]').map((b) => [b.dataset.viewChoice, b.getAttribute('aria-pressed'), b.disabled]);
    apply(page, { ...GIANT, viewMode: 'orbit3d', revision: 1 });
    assert.deepEqual(buttons(), [
      ['orbit3d', 'true', false],
      ['immersive', 'false', false],
    ]);
    apply(page, { ...GIANT, attached: true, coverage: 'desktop', revision: 2 });
    assert.deepEqual(buttons(), [
      ['orbit3d', 'false', true],
      ['immersive', 'true', true],
    ]);
  });

  test('the renderer is given the tuning, presentation, attachment and light of every applied state', (t) => {
    const { page } = tankPage(t);
    page.tank = fakeRenderer();
    apply(page, { ...GIANT, lightMode: 'night', tuning: { wave: 1.5 }, revision: 1 });
    assert.deepEqual(page.tank.calls, [
      ['setWaterTuning', { wave: 1.5 }],
      ['setPresentation', 'wallpaper', 'fullscreen', 'immersive'],
      ['setMiniAttached', false],
      ['setTheme', 'night'],
    ]);
    apply(page, { ...ATTACHED_MINI, revision: 2 });
    assert.deepEqual(callsTo(page.tank, 'setMiniAttached').at(-1), [true]);
  });

  test('leaving the attached mini tank moves the desktop pointer away and forgets the cat peer', (t) => {
    const { page } = tankPage(t);
    page.tank = fakeRenderer();
    const glass = fakeRenderer();
    page.catGlass = glass;
    page.catPeer = { id: 'peer' };
    apply(page, { ...ATTACHED_MINI, revision: 1 });
    assert.deepEqual(glass.calls, [
      ['setAttached', true],
      ['receive', { id: 'peer' }],
    ]);
    assert.deepEqual(callsTo(page.tank, 'miniWallpaperPointer'), []);
    apply(page, state({ revision: 2 }));
    assert.deepEqual(callsTo(page.tank, 'miniWallpaperPointer'), [[{ x: -1, y: -1 }]]);
    assert.equal(page.catPeer, null);
    assert.deepEqual(callsTo(glass, 'setAttached').at(-1), [false]);
  });

  test('a session or renderer that throws is shown in the error line; the state is still applied', (t) => {
    const { page } = tankPage(t);
    page.session.syncTankState = () => {
      throw new Error('session gone');
    };
    page.tank = fakeRenderer({
      setTheme() {
        throw new Error('no such theme');
      },
    });
    assert.equal(apply(page, state({ tier: 'large', revision: 1 })), true);
    assert.equal(page.els.error.textContent, 'Marevo：no such theme');
    assert.equal(page.els.error.hidden, false);
    assert.equal(document.body.dataset.tier, 'large');
  });

  test('the backdrop follows the attached mini tank with wallpaper backing, only with a host', async (t) => {
    for (const [host, next, asked] of [
      [true, { ...ATTACHED_MINI, revision: 1 }, 1],
      [true, { ...ATTACHED_MINI, wallpaperBacking: false, revision: 1 }, 0],
      [true, { ...GIANT, attached: true, coverage: 'desktop', revision: 1 }, 0],
      [false, { ...ATTACHED_MINI, revision: 1 }, 0],
    ]) {
      await t.test(`host ${host}, ${JSON.stringify(next)}`, async (tt) => {
        const globals = tankPageGlobals(tt, { host, rules: { get_mini_wallpaper_backing: { value: null } } });
        const page = createPage();
        page.session = fakeSession();
        apply(page, next);
        await settle();
        assert.equal(page.els.backdrop.hidden, asked === 0);
        assert.equal(globals.host?.named('get_mini_wallpaper_backing').length ?? 0, asked);
      });
    }
  });
});

describe('sleep and budget', () => {
  test('the wallpaper sleeps while covered and attached, unless the power mode is off', (t) => {
    const { page } = tankPage(t);
    page.tank = fakeRenderer();
    const cases = [
      // attached, powerMode, covered, sleeping
      [true, 'auto', true, true],
      [true, 'off', true, false],
      [true, 'auto', false, false],
      [false, 'auto', true, false],
    ];
    for (const [attached, powerMode, covered, sleeping] of cases) {
      page.state = { ...page.state, attached, powerMode };
      page.sleeping = covered;
      evaluateSleep(page);
      assert.deepEqual(callsTo(page.tank, 'setSleeping').at(-1), [sleeping], JSON.stringify({ attached, powerMode, covered }));
    }
  });

  test('a budget reaches the renderer with a trace of the frames drawn before it; a non-number is dropped', (t) => {
    const { page, logs } = tankPage(t);
    setBudget(page, 30);
    assert.equal(page.renderFps, 30);
    page.tank = fakeRenderer({ inspect: () => ({ frame: 412 }) });
    for (const dropped of [NaN, Infinity, '60', null]) setBudget(page, dropped);
    setBudget(page, 0);
    assert.deepEqual(logs, ['marevo render-budget 30 -1', 'marevo render-budget 0 412']);
    assert.deepEqual(callsTo(page.tank, 'setRenderBudget'), [[0]]);
    assert.equal(page.renderFps, 0);
  });
});

describe('tank changes', () => {
  test('through the host: the command is sent and its answer applied; a refusal is shown', async (t) => {
    const { page, host } = tankPage(t, { rules: { set_giant_fullscreen: { value: { ...GIANT, coverage: 'workarea', viewMode: 'orbit3d', revision: 3 } } } });
    await setFullscreen(page, false);
    assert.deepEqual(host.named('set_giant_fullscreen'), [{ name: 'set_giant_fullscreen', args: { enabled: false } }]);
    assert.equal(document.body.dataset.coverage, 'workarea');
    assert.equal(page.els.exitFullscreen.textContent, 'Cover screen');
    await tankChange(page, 'set_tank_dock', { centered: true }, { centered: true });
    assert.equal(page.els.error.textContent, 'Marevo：command set_tank_dock not found');
    assert.equal(page.state.revision, 3);
  });

  test('in a plain browser: the stored preview changes, one revision at a time', async (t) => {
    const { page, storage } = tankPage(t, { host: false });
    assert.equal(page.hasHost, false);
    await tankChange(page, 'set_tank_tier', { tier: 'wallpaper' }, { tier: 'wallpaper' });
    await setFullscreen(page, false);
    assert.deepEqual([page.state.tier, page.state.coverage, page.state.viewMode], ['wallpaper', 'workarea', 'orbit3d']);
    const stored = JSON.parse(storage.getItem(STORAGE_KEYS.preview));
    assert.equal(stored.coverage, 'workarea');
    assert.equal(stored.revision, page.state.revision);
    assert.equal(document.body.classList.contains('browser-preview'), true);
    // A browser has no wallpaper to attach to.
    assert.equal(page.els.fullscreenWallpaper.disabled, true);
  });
});
