// The events the host sends the tank window and the first questions the
// page asks once it listens.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { askTankState, listenToHost } from '../../../web/tank-page/host-events.js';
import { createPage } from '../../../web/tank-page/page.js';
import { HOST_EVENTS } from '../../support/tank-state.mjs';
import { MINI_STATE, callsTo, fakeRenderer, fakeSession, settle, tankPageGlobals } from '../../support/tank-page.mjs';

const ATTACHED_MINI = { ...MINI_STATE, attached: true, coverage: 'desktop', clickThrough: true, wallpaperBacking: false };

// The page listening to the host, with a renderer and a session that record.
async function listening(t, { rules = {}, gameStore = {} } = {}) {
  const globals = tankPageGlobals(t, { rules });
  const page = createPage();
  page.session = fakeSession(gameStore);
  page.tank = fakeRenderer();
  await listenToHost(page);
  return { ...globals, page, emit: (event, payload) => globals.host.emit(event, payload) };
}

describe('listening to the host', () => {
  test('the listening settles only once every host event is listened to', async (t) => {
    const globals = tankPageGlobals(t);
    const { listen } = globalThis.native;
    let release;
    const held = new Promise((done) => (release = done));
    globalThis.native = {
      ...globalThis.native,
      listen: (event, handler) => (event === 'language-changed' ? held.then(() => listen(event, handler)) : listen(event, handler)),
    };
    const page = createPage();
    let settled = false;
    const done = listenToHost(page).then(() => (settled = true));
    await settle();
    assert.deepEqual(
      globals.host.named('listen').map((c) => c.args.event),
      HOST_EVENTS.filter((event) => event !== 'language-changed'),
    );
    assert.equal(settled, false);
    release();
    await done;
    assert.deepEqual(globals.host.listening(), HOST_EVENTS);
  });

  test('a listen that fails is shown in the error line and the others still listen', async (t) => {
    const globals = tankPageGlobals(t);
    const { listen } = globalThis.native;
    globalThis.native = {
      ...globalThis.native,
      listen: (event, handler) => (event === 'render-budget' ? Promise.reject(new Error('no budget channel')) : listen(event, handler)),
    };
    const page = createPage();
    page.session = fakeSession();
    await listenToHost(page);
    assert.equal(page.els.error.textContent, 'Marevo：no budget channel');
    assert.equal(globals.host.listening().length, HOST_EVENTS.length - 1);
    globals.host.emit('tank-state-changed', { ...MINI_STATE, tier: 'large', revision: 1 });
    assert.equal(document.body.dataset.tier, 'large');
  });

  test('the wallpaper events reach the renderer only while they apply', async (t) => {
    const { page, emit } = await listening(t);
    const cases = [
      // what, event, payload, renderer call expected
      ['desktop pointer', 'wallpaper-cursor', { x: 4, y: 5 }, ['desktopPointer', { x: 4, y: 5 }]],
      ['desktop pointer not a record', 'wallpaper-cursor', [4, 5], null],
      ['mini pointer while detached', 'mini-wallpaper-cursor', { x: 1, y: 2 }, null],
      ['attached', 'tank-state-changed', { ...ATTACHED_MINI, revision: 1 }, ['setMiniAttached', true]],
      ['mini pointer while attached', 'mini-wallpaper-cursor', { x: 1, y: 2 }, ['miniWallpaperPointer', { x: 1, y: 2 }]],
      ['mini pointer not a record', 'mini-wallpaper-cursor', null, null],
      ['covered', 'wallpaper-sleep', true, ['setSleeping', true]],
      ['uncovered', 'wallpaper-sleep', false, ['setSleeping', false]],
      ['anything else is awake', 'wallpaper-sleep', 'yes', ['setSleeping', false]],
      ['budget', 'render-budget', 24, ['setRenderBudget', 24]],
    ];
    for (const [what, event, payload, expected] of cases) {
      page.tank.calls.length = 0;
      emit(event, payload);
      if (expected === null) assert.deepEqual(page.tank.calls, [], what);
      else
        assert.deepEqual(
          page.tank.calls.find(([name]) => name === expected[0]),
          expected,
          what,
        );
    }
  });

  test('a detached state wakes the tank; a power mode of off keeps it awake while covered', async (t) => {
    const { page, emit } = await listening(t);
    const sleeping = () => callsTo(page.tank, 'setSleeping').at(-1)?.[0];
    emit('tank-state-changed', { ...ATTACHED_MINI, revision: 1 });
    emit('wallpaper-sleep', true);
    assert.equal(sleeping(), true);
    emit('tank-state-changed', { ...ATTACHED_MINI, powerMode: 'off', revision: 2 });
    assert.equal(sleeping(), false);
    emit('wallpaper-sleep', true);
    assert.equal(sleeping(), false);
    emit('tank-state-changed', { ...ATTACHED_MINI, revision: 3 });
    assert.equal(sleeping(), true);
    emit('tank-state-changed', { ...MINI_STATE, revision: 4 });
    assert.equal(sleeping(), false);
    assert.equal(page.sleeping, false, 'the flag is dropped with the wallpaper');
  });

  test('the cat peer is kept, and handed to the glass only while the mini tank is attached', async (t) => {
    const { page, emit } = await listening(t);
    const glass = fakeRenderer();
    page.catGlass = glass;
    emit('cat-glass-peer', { id: 'cat' });
    assert.deepEqual(page.catPeer, { id: 'cat' });
    assert.deepEqual(callsTo(glass, 'receive'), []);
    emit('tank-state-changed', { ...ATTACHED_MINI, revision: 1 });
    emit('cat-glass-peer', [1]);
    assert.equal(page.catPeer, null);
    assert.deepEqual(callsTo(glass, 'receive'), [[{ id: 'cat' }], [null]]);
  });

  test('the vault, the language, the highlight and the wallpaper error', async (t) => {
    let refreshed = 0;
    const { page, emit } = await listening(t, { gameStore: { refreshSnapshot: () => refreshed++ } });
    emit('vault-progress-changed', null);
    await settle();
    assert.equal(refreshed, 1);
    emit('language-changed', ['zh-CN', true]);
    assert.equal(document.documentElement.lang, 'zh-CN');
    emit('onboarding-highlight-tank', null);
    assert.equal(page.els.app.classList.contains('onboarding-highlight'), true);
    emit('wallpaper-error', '无法进入壁纸模式');
    assert.equal(page.els.error.textContent, 'Marevo：无法进入壁纸模式');
  });

  test('a vault refresh that fails and a handler that throws land in the error line', async (t) => {
    const { page, emit } = await listening(t, {
      gameStore: {
        refreshSnapshot: () => Promise.reject(new Error('vault locked')),
      },
    });
    emit('vault-progress-changed', null);
    await settle();
    assert.equal(page.els.error.textContent, 'Marevo：vault locked');
    page.tank = fakeRenderer({
      desktopPointer() {
        throw new Error('pointer lost');
      },
    });
    assert.doesNotThrow(() => emit('wallpaper-cursor', { x: 0, y: 0 }));
    assert.equal(page.els.error.textContent, 'Marevo：pointer lost');
  });
});

describe('the first questions', () => {
  test('the state and the budget are asked together and applied; the state is traced once', async (t) => {
    const attachedLarge = { ...MINI_STATE, tier: 'large', revision: 2 };
    const { page, host, logs } = await listening(t, { rules: { get_tank_state: { value: attachedLarge }, get_render_budget: { value: 30 } } });
    await askTankState(page);
    const names = host.calls.map((c) => c.name).filter((name) => name !== 'listen');
    assert.deepEqual(names, ['get_tank_state', 'get_render_budget']);
    assert.equal(document.body.dataset.tier, 'large');
    assert.equal(page.renderFps, 30);
    assert.deepEqual(
      logs.filter((line) => line.startsWith('marevo tank-state')),
      [`marevo tank-state ${JSON.stringify(attachedLarge)}`],
    );
  });

  test('a failing question is shown; the other still lands', async (t) => {
    const { page } = await listening(t, { rules: { get_render_budget: { value: 15 } } });
    await askTankState(page);
    assert.equal(page.els.error.textContent, 'Marevo：command get_tank_state not found');
    assert.equal(page.renderFps, 15);
    assert.deepEqual(callsTo(page.tank, 'setRenderBudget'), [[15]]);
  });
});
