// The tank window's buttons and keys, the other window's storage events,
// opening the studio, and `MarevoTank`, through which other modules reach
// the tank.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { STORAGE_KEYS } from '../../../web/lib/storage-keys.js';
import { wireControls } from '../../../web/tank-page/controls.js';
import { createMarevoTank, relayRipple, syncRoster } from '../../../web/tank-page/marevo-tank.js';
import { createPage } from '../../../web/tank-page/page.js';
import { openStudio } from '../../../web/tank-page/studio.js';
import { apply } from '../../../web/tank-page/tank-state.js';
import { MINI_STATE, callsTo, fakeRenderer, fakeSession, settle, tankPageGlobals } from '../../support/tank-page.mjs';

const GIANT = { ...MINI_STATE, tier: 'wallpaper', coverage: 'fullscreen', viewMode: 'immersive' };

function tankPage(t, options) {
  const globals = tankPageGlobals(t, options);
  const page = createPage();
  page.session = fakeSession();
  page.tank = fakeRenderer();
  return { ...globals, page };
}

describe('buttons and keys', () => {
  test('a wallpaper button pressed twice sends one attach; a failure frees the buttons; attached, none is sent', async (t) => {
    const { page, host } = tankPage(t, { rules: { set_wallpaper_attachment: { hold: true } } });
    wireControls(page);
    const attaches = () => host.named('set_wallpaper_attachment');
    page.els.miniWallpaper.click();
    page.els.fullscreenWallpaper.click();
    assert.deepEqual(attaches(), [{ name: 'set_wallpaper_attachment', args: { attached: true } }]);
    assert.deepEqual([page.els.miniWallpaper.disabled, page.els.fullscreenWallpaper.disabled], [true, true]);
    host.release('set_wallpaper_attachment', { error: '桌面层不可用' });
    await settle();
    assert.deepEqual([page.els.miniWallpaper.disabled, page.els.error.textContent], [false, 'Marevo：桌面层不可用']);
    page.els.miniWallpaper.click();
    host.release('set_wallpaper_attachment', { value: { ...MINI_STATE, attached: true, coverage: 'desktop', revision: 1 } });
    await settle();
    assert.equal(document.body.classList.contains('attached'), true);
    page.els.miniWallpaper.disabled = false;
    page.els.miniWallpaper.click();
    assert.equal(attaches().length, 2, 'not while attached');
  });

  test('Escape leaves full screen only for the detached giant tank in full screen, and not on a repeat', (t) => {
    const { page, host, win } = tankPage(t, { rules: { set_giant_fullscreen: { hold: true } } });
    wireControls(page);
    const cases = [
      // state, key event, sends set_giant_fullscreen
      [{ ...GIANT, coverage: 'workarea', viewMode: 'orbit3d' }, {}, false],
      [MINI_STATE, {}, false],
      [{ ...GIANT, attached: true, coverage: 'desktop' }, {}, false],
      [GIANT, { repeat: true }, false],
      [GIANT, {}, true],
    ];
    let revision = 1;
    for (const [state, patch, sends] of cases) {
      apply(page, { ...state, revision: revision++ });
      const before = host.named('set_giant_fullscreen').length;
      let prevented = false;
      win.fire('keydown', { key: 'Escape', target: document.body, preventDefault: () => (prevented = true), ...patch });
      assert.equal(host.named('set_giant_fullscreen').length - before, sends ? 1 : 0, JSON.stringify(state));
      assert.equal(prevented, sends);
    }
    assert.deepEqual(host.named('set_giant_fullscreen').at(-1).args, { enabled: false });
  });

  test('the full-screen button switches the coverage it does not have; F feeds', (t) => {
    const { page, host, win } = tankPage(t, { rules: { set_giant_fullscreen: { hold: true } } });
    wireControls(page);
    apply(page, { ...GIANT, coverage: 'workarea', viewMode: 'orbit3d', revision: 1 });
    page.els.exitFullscreen.click();
    apply(page, { ...GIANT, revision: 2 });
    page.els.exitFullscreen.click();
    assert.deepEqual(
      host.named('set_giant_fullscreen').map((c) => c.args),
      [{ enabled: true }, { enabled: false }],
    );
    win.fire('keydown', { key: 'f', target: document.body });
    assert.equal(callsTo(page.tank, 'dropFood').length, 1);
  });

  test('a view button asks for its view and applies the answer', async (t) => {
    const { page, host } = tankPage(t, { rules: { set_tank_view_mode: { value: { ...GIANT, viewMode: 'orbit3d', revision: 3 } } } });
    wireControls(page);
    const [orbit] = page.els.viewGroup.querySelectorAll('[data-view-choice="orbit3d"]');
    orbit.click();
    await settle();
    assert.deepEqual(host.named('set_tank_view_mode')[0].args, { viewMode: 'orbit3d' });
    assert.equal(document.body.dataset.viewMode, 'orbit3d');
  });

  test("the other window's storage: a feed id, the glow, the drawn fish", (t) => {
    const { page, win, storage } = tankPage(t);
    wireControls(page);
    const drops = () => callsTo(page.tank, 'dropFood').length;
    win.fire('storage', { key: STORAGE_KEYS.feed, newValue: 'pellet-a' });
    win.fire('storage', { key: STORAGE_KEYS.feed, newValue: 'pellet-a' });
    win.fire('storage', { key: STORAGE_KEYS.feed, newValue: null });
    assert.equal(drops(), 1, 'one feed per id; a removed key feeds nothing');
    win.fire('storage', { key: STORAGE_KEYS.fxBrightness, newValue: 'vivid' });
    assert.deepEqual(callsTo(page.tank, 'setFxBrightness'), [['vivid']]);
    // A cleared storage (no key) rereads the drawn fish too.
    for (const key of [STORAGE_KEYS.drawFish, null]) {
      page.els.hint.hidden = false;
      storage.setItem(STORAGE_KEYS.drawFish, 'not a record');
      win.fire('storage', { key, newValue: null });
      assert.equal(page.els.hint.hidden, false, String(key));
      assert.equal(page.fishSignature, '[]');
      page.fishSignature = null;
    }
    win.fire('storage', { key: 'someone.else', newValue: 'x' });
    assert.equal(page.fishSignature, null);
  });

  test('close quits through the host, and is pressable again when the quit fails, its code shown as a sentence', async (t) => {
    const { page, host } = tankPage(t, { rules: { quit_app: { error: 'busy' } } });
    wireControls(page);
    page.els.closeApp.click();
    assert.equal(page.els.closeApp.disabled, true);
    await settle();
    assert.deepEqual([host.named('quit_app').length, page.els.closeApp.disabled, page.els.error.textContent], [1, false, 'Marevo：Something went wrong']);
  });

  test('in a plain browser close closes the studio popup and explains', (t) => {
    const { page } = tankPage(t, { host: false });
    wireControls(page);
    let closed = 0;
    page.studioPopup = { closed: false, close: () => closed++ };
    page.els.closeApp.click();
    assert.equal(closed, 1);
    assert.deepEqual([page.els.status.hidden, page.els.status.textContent], [false, 'Browser preview: the native desktop app exits Marevo directly.']);
  });
});

describe('opening the studio', () => {
  test('through the host with the item to select, as text; the hint opens the drawing board', (t) => {
    const { page, host } = tankPage(t, { rules: { toggle_studio: { value: null } } });
    wireControls(page);
    page.els.studioToggle.click();
    page.els.hint.click();
    openStudio(page, 12);
    assert.deepEqual(
      host.named('toggle_studio').map((c) => c.args),
      [
        { selected: null, force: true },
        { selected: '__draw__', force: true },
        { selected: '12', force: true },
      ],
    );
  });

  test('in a plain browser: one popup, focused again and told what to select', (t) => {
    const { page, win } = tankPage(t, { host: false });
    const opened = [];
    const popup = { closed: false, focused: 0, focus: () => popup.focused++ };
    win.open = (...args) => {
      opened.push(args);
      return popup;
    };
    openStudio(page, 'glow_crystal');
    openStudio(page, 'moss');
    openStudio(page);
    assert.deepEqual(opened, [['marevo://localhost/panel.html?select=glow_crystal', 'marevo-studio', 'popup,width=820,height=760,resizable=yes']]);
    assert.equal(popup.focused, 2);
    assert.deepEqual(page.session.signals, [['select', 'moss']]);
    popup.closed = true;
    openStudio(page);
    assert.deepEqual(opened[1], ['marevo://localhost/panel.html', 'marevo-studio', 'popup,width=820,height=760,resizable=yes']);
  });
});

describe('MarevoTank', () => {
  test('the capacity is the vault store’s, else the tier’s', (t) => {
    const cases = [
      // what, store capacity, tier, capacity
      ['from the store', () => 14, 'mini', 14],
      ['mini', () => undefined, 'mini', 10],
      ['large', () => undefined, 'large', 25],
      ['giant', () => NaN, 'wallpaper', 50],
      [
        'a store that throws',
        () => {
          throw new Error('locked');
        },
        'large',
        25,
      ],
    ];
    const { page } = tankPage(t);
    for (const [what, getCapacity, tier, capacity] of cases) {
      page.session = fakeSession({ getCapacity });
      page.state = { ...page.state, tier };
      const tank = createMarevoTank(page);
      assert.equal(tank.getCapacity(), capacity, what);
      assert.deepEqual(tank.getCapacityInfo(), { tier, capacity }, what);
      assert.ok(Object.isFrozen(tank.getCapacityInfo()));
    }
  });

  test('setTankTier takes the aliases, asks the host and answers once the renderer is ready; unknown names throw', async (t) => {
    const { page, host } = tankPage(t, { rules: { set_tank_tier: { value: { ...GIANT, revision: 1 } } } });
    let ready;
    page.rendererReady = new Promise((done) => (ready = done));
    const tank = createMarevoTank(page);
    assert.ok(Object.isFrozen(tank));
    for (const name of ['Giant', 'huge', 3, null]) assert.throws(() => tank.setTankTier(name), { message: '未知鱼缸模式' }, String(name));
    let info = null;
    tank.setTankTier('ultra').then((answer) => (info = answer));
    await settle();
    assert.deepEqual(
      host.named('set_tank_tier').map((c) => c.args),
      [{ tier: 'wallpaper' }],
    );
    assert.equal(document.body.dataset.tier, 'wallpaper');
    assert.equal(info, null, 'waits for the renderer');
    ready();
    await settle();
    assert.deepEqual(info, { tier: 'wallpaper', capacity: 50 });
  });

  test('a refused tier change is shown and rejects', async (t) => {
    const { page } = tankPage(t, { rules: { set_tank_tier: { error: '正在切换鱼缸模式' } } });
    const tank = createMarevoTank(page);
    await assert.rejects(tank.setTankTier('half'), (error) => error === '正在切换鱼缸模式');
    assert.equal(page.els.error.textContent, 'Marevo：正在切换鱼缸模式');
  });

  test('ripple listeners are checked, isolated from each other and removable', (t) => {
    const { page } = tankPage(t);
    const tank = createMarevoTank(page);
    assert.throws(() => tank.onRipple('nope'), { name: 'TypeError', message: 'onRipple 需要回调函数' });
    const seen = [];
    const removeBad = tank.onRipple(() => {
      throw new Error('listener fault');
    });
    const removeGood = tank.onRipple((ripple) => seen.push(ripple.source));
    relayRipple(page, { source: 'external' });
    removeGood();
    removeBad();
    relayRipple(page, { source: 'late' });
    assert.deepEqual(seen, ['external']);
    assert.equal(page.rippleListeners.size, 0);
  });

  test('a roster is copied, waits for the renderer when there is none, and a failure rejects', async (t) => {
    const { page } = tankPage(t);
    page.tank = null;
    let ready;
    page.rendererReady = new Promise((done) => (ready = done));
    const tank = createMarevoTank(page);
    assert.throws(() => tank.setFishRoster({}), { name: 'TypeError', message: 'setFishRoster 需要数组' });
    const row = { id: 'c1' };
    const waiting = tank.setFishRoster([row, 7]);
    row.id = 'changed';
    assert.deepEqual(page.pendingRoster, [{ id: 'c1' }, 7]);
    assert.equal(tank.dropFood(0, 0), 0);
    assert.equal(tank.triggerRipple({ x: 0, z: 0 }), false);
    ready();
    assert.deepEqual(await waiting, { tier: 'mini', capacity: 10 });

    page.tank = fakeRenderer({
      setFishRoster: () => Promise.reject(new Error('roster refused')),
    });
    await assert.rejects(tank.setFishRoster([]), { message: 'roster refused' });
    assert.equal(page.els.error.textContent, 'Marevo：roster refused');
  });

  test("the vault store's tank fish are handed over when they change", async (t) => {
    const { page } = tankPage(t);
    // A fish of a species the catalog lacks is not handed over.
    let fish = [
      { id: 'a', speciesId: 'neon-tetra', variantId: 'gilded', location: 'tank' },
      { id: 'b', speciesId: 'no-such-fish', variantId: 'standard', location: 'tank' },
    ];
    page.session = fakeSession({ tankFish: () => fish });
    const tank = createMarevoTank(page);
    syncRoster(page, tank);
    syncRoster(page, tank);
    fish = 'not a list';
    syncRoster(page, tank);
    await settle();
    const handed = callsTo(page.tank, 'setFishRoster');
    assert.deepEqual(
      handed.map(([rows]) => rows.map((r) => [r.id, r.species, r.tint, r.vfx])),
      [[['a', 'overtime', '#ffcc62', 'gold']], []],
    );
  });
});
