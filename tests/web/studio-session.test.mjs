import assert from 'node:assert/strict';
import { afterEach, describe, mock, test } from 'node:test';
import { memoryStorage } from '../support/memory-storage.mjs';
import { fishRow, vaultView } from '../support/vault-view.mjs';

// Each test gets its own copy of the module: the preview held in memory and
// the browser channel are per page.
let copies = 0;
const fresh = () => import(`../../web/studio-session.js?copy=${++copies}`);

const PREVIEW_KEY = 'marevo.m4.studio.tank';

// A window that records what the session listens to and dispatches.
function fakeWindow() {
  const listeners = new Map();
  const dispatched = [];
  return {
    dispatched,
    addEventListener(type, fn) {
      if (!listeners.has(type)) listeners.set(type, []);
      listeners.get(type).push(fn);
    },
    dispatchEvent(event) {
      dispatched.push({ type: event.type, detail: event.detail });
      return true;
    },
    fire(type, props = {}) {
      for (const fn of listeners.get(type) ?? []) fn({ type, ...props });
    },
  };
}

// A host whose commands answer from `answers` (a function or a rejection).
function fakeHost(answers = {}) {
  const calls = [];
  const handlers = new Map();
  return {
    calls,
    handlers,
    invoke(name, args) {
      calls.push([name, args]);
      const answer = answers[name];
      if (answer instanceof Error || typeof answer === 'string') return Promise.reject(answer);
      return Promise.resolve(typeof answer === 'function' ? answer(args) : (answer ?? null));
    },
    listen(event, handler) {
      handlers.set(event, handler);
      return Promise.resolve(() => handlers.delete(event));
    },
    emit(event, payload) {
      handlers.get(event)?.({ event, payload });
    },
  };
}

// A vault store whose reloads finish only when the test says so.
function gatedGameStore() {
  const pending = [];
  const listeners = new Set();
  const tiers = [];
  return {
    pending,
    tiers,
    started: 0,
    refreshSnapshot() {
      this.started += 1;
      return new Promise((resolve, reject) => pending.push({ resolve, reject }));
    },
    setDisplayTier(tier) {
      tiers.push(tier);
      for (const fn of listeners) fn();
    },
    subscribe(fn) {
      listeners.add(fn);
      return () => listeners.delete(fn);
    },
    change() {
      for (const fn of listeners) fn();
    },
    getCapacity: () => undefined,
    tankFish: () => [],
  };
}

function recordingDecorStore() {
  const listeners = new Set();
  return {
    reloads: [],
    credits: 0,
    reload(event) {
      this.reloads.push(event);
    },
    subscribe(fn) {
      listeners.add(fn);
      return () => listeners.delete(fn);
    },
    change(change) {
      for (const fn of listeners) fn(change);
    },
    credit(n) {
      this.credits += n;
    },
  };
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

const saved = {};
function setGlobal(name, value) {
  if (!(name in saved)) saved[name] = Object.getOwnPropertyDescriptor(globalThis, name);
  Object.defineProperty(globalThis, name, { value, configurable: true, writable: true });
}
afterEach(() => {
  for (const [name, descriptor] of Object.entries(saved)) {
    if (descriptor) Object.defineProperty(globalThis, name, descriptor);
    else delete globalThis[name];
    delete saved[name];
  }
});

describe('tank state', () => {
  test('normalize makes a state consistent with its tier', async () => {
    const { normalize } = await fresh();
    const cases = [
      // input, expected tier, attached, coverage, viewMode, clickThrough
      [{ tier: 'large', attached: true, clickThrough: true }, 'large', false, 'windowed', 'orbit3d', true],
      [{ tier: 'wallpaper', coverage: 'workarea', viewMode: 'sideways' }, 'wallpaper', false, 'workarea', 'orbit3d', false],
      [{ tier: 'giant' }, 'wallpaper', false, 'fullscreen', 'immersive', false],
      [{ tier: 'ultra', coverage: 'workarea' }, 'wallpaper', false, 'workarea', 'orbit3d', false],
      [{ tier: 'wallpaper_giant', coverage: 'fullscreen', viewMode: 'orbit3d' }, 'wallpaper', false, 'fullscreen', 'orbit3d', false],
      [{ tier: 'wallpaper', attached: true, viewMode: 'orbit3d' }, 'wallpaper', true, 'desktop', 'immersive', true],
      [{ tier: 'wallpaper', clickThrough: true }, 'wallpaper', false, 'fullscreen', 'immersive', false],
      [{ tier: 'mini', attached: true, coverage: 'fullscreen', viewMode: 'immersive' }, 'mini', true, 'desktop', 'orbit3d', true],
      [{ tier: 'mini', clickThrough: true, coverage: 'workarea' }, 'mini', false, 'windowed', 'orbit3d', true],
      [{ tier: 'half', viewMode: 'immersive' }, 'large', false, 'windowed', 'orbit3d', false],
      [{ tier: 'pro', attached: 'yes' }, 'large', false, 'windowed', 'orbit3d', false],
      [{ tier: 'Giant' }, 'mini', false, 'windowed', 'orbit3d', false],
      [{}, 'mini', false, 'windowed', 'orbit3d', false],
    ];
    for (const [input, tier, attached, coverage, viewMode, clickThrough] of cases) {
      const out = normalize(input);
      assert.deepEqual(
        { tier: out.tier, attached: out.attached, coverage: out.coverage, viewMode: out.viewMode, clickThrough: out.clickThrough },
        { tier, attached, coverage, viewMode, clickThrough },
        JSON.stringify(input),
      );
    }
  });

  test('normalize copies the other fields and leaves its input alone', async () => {
    const { normalize } = await fresh();
    const tuning = { wave: 1 };
    const input = Object.freeze({ tier: 'giant', lightMode: 'night', revision: 4, powerMode: 'off', tuning });
    const out = normalize(input);
    assert.equal(out.lightMode, 'night');
    assert.equal(out.revision, 4);
    assert.equal(out.powerMode, 'off');
    assert.equal(out.tuning, tuning);
    assert.equal(input.tier, 'giant');
  });

  test('acceptTankState drops only lower revisions', async () => {
    const { acceptTankState } = await fresh();
    let held = { tier: 'mini', lightMode: 'day', clickThrough: false, revision: -1 };
    const arrivals = [
      [{ tier: 'mini', revision: 0 }, true],
      [{ tier: 'giant', revision: 8 }, true],
      [{ tier: 'mini', revision: 7 }, false],
      [{ tier: 'large', revision: 8 }, true],
      [null, false],
    ];
    for (const [next, taken] of arrivals) {
      const result = acceptTankState(next, held);
      assert.equal(result !== null, taken, JSON.stringify(next));
      if (result) held = result;
    }
    assert.equal(held.tier, 'large');
    assert.equal(held.revision, 8);
    assert.equal(acceptTankState({ tier: 'giant', revision: 0 }, null).tier, 'wallpaper');
  });

  test('tier names and the slider table', async () => {
    const { readTier, sliders } = await fresh();
    const names = {
      mini: 'mini',
      half: 'large',
      large: 'large',
      pro: 'large',
      giant: 'wallpaper',
      ultra: 'wallpaper',
      wallpaper: 'wallpaper',
      wallpaper_giant: 'wallpaper',
      Mini: undefined,
      toString: undefined,
      '': undefined,
    };
    for (const [name, tier] of Object.entries(names)) assert.equal(readTier(name), tier, name);
    assert.equal(readTier(3), undefined);
    assert.deepEqual(
      sliders.map((s) => [s.key, s.label, s.max, s.initial]),
      [
        ['wave', '浪花幅度', 2.2, 0.33],
        ['speed', '水波速度', 2, 0.3],
        ['caustic', '焦散亮度', 4, 2],
        ['reflection', '水面反射', 4, 2],
        ['rays', '丁达尔光柱', 4, 2],
      ],
    );
    assert.ok(Object.isFrozen(sliders) && sliders.every(Object.isFrozen));
  });
});

describe('browser preview', () => {
  test('the giant tank follows its coverage, then its chosen view', async () => {
    const storage = memoryStorage();
    setGlobal('localStorage', storage);
    const { previewTankChange } = await fresh();
    const start = previewTankChange();
    assert.deepEqual(
      [start.tier, start.coverage, start.viewMode, start.lightMode, start.attached, start.clickThrough, start.revision],
      ['mini', 'windowed', 'orbit3d', 'day', false, false, 0],
    );
    const steps = [
      // patch, tier, coverage, viewMode
      [{ tier: 'giant' }, 'wallpaper', 'fullscreen', 'immersive'],
      [{ coverage: 'workarea' }, 'wallpaper', 'workarea', 'orbit3d'],
      [{ coverage: 'fullscreen' }, 'wallpaper', 'fullscreen', 'immersive'],
      [{ viewMode: 'orbit3d' }, 'wallpaper', 'fullscreen', 'orbit3d'],
      [{ coverage: 'fullscreen', viewMode: 'immersive' }, 'wallpaper', 'fullscreen', 'immersive'],
      [{ attached: true }, 'wallpaper', 'desktop', 'immersive'],
      [{ attached: false, coverage: 'workarea' }, 'wallpaper', 'workarea', 'orbit3d'],
      [{ tier: 'mini' }, 'mini', 'windowed', 'orbit3d'],
      [{ coverage: 'workarea', viewMode: 'immersive' }, 'mini', 'windowed', 'orbit3d'],
    ];
    let revision = 0;
    for (const [patch, tier, coverage, viewMode] of steps) {
      const state = previewTankChange(patch);
      revision += 1;
      assert.deepEqual([state.tier, state.coverage, state.viewMode, state.revision], [tier, coverage, viewMode, revision], JSON.stringify(patch));
      assert.deepEqual(JSON.parse(storage.getItem(PREVIEW_KEY)), state);
    }
  });

  test('a tier switch resets attachment and click-through; other fields come from the patch', async () => {
    setGlobal('localStorage', memoryStorage());
    const { previewTankChange } = await fresh();
    let state = previewTankChange({ clickThrough: true, lightMode: 'night', centered: true, tuning: { wave: 1 }, attached: true });
    assert.deepEqual(
      [state.clickThrough, state.lightMode, state.centered, state.tuning, state.attached, state.coverage],
      [true, 'night', true, { wave: 1 }, true, 'desktop'],
    );
    state = previewTankChange({ tier: 'large' });
    assert.deepEqual([state.tier, state.attached, state.clickThrough, state.coverage, state.lightMode], ['large', false, false, 'windowed', 'night']);
    assert.throws(() => previewTankChange({ tier: 'huge' }), /未知鱼缸模式/);
    assert.equal(previewTankChange().revision, 2);
  });

  test('a newer preview stored by the other page wins; an older one does not', async () => {
    const storage = memoryStorage();
    setGlobal('localStorage', storage);
    const { previewTankChange } = await fresh();
    previewTankChange({ tier: 'large' });
    storage.setItem(PREVIEW_KEY, JSON.stringify({ tier: 'giant', coverage: 'workarea', revision: 5 }));
    assert.deepEqual([previewTankChange().tier, previewTankChange().coverage], ['wallpaper', 'workarea']);
    assert.equal(previewTankChange({ coverage: 'fullscreen' }).revision, 6);
    storage.setItem(PREVIEW_KEY, JSON.stringify({ tier: 'mini', revision: 2 }));
    assert.equal(previewTankChange().tier, 'wallpaper');
    storage.setItem(PREVIEW_KEY, '{not json');
    assert.equal(previewTankChange().revision, 6);
  });

  test('storage that fails is treated as empty', async () => {
    setGlobal('localStorage', {
      getItem() {
        throw new Error('denied');
      },
      setItem() {
        throw new Error('quota');
      },
    });
    const { previewTankChange } = await fresh();
    assert.equal(previewTankChange({ tier: 'ultra' }).tier, 'wallpaper');
    assert.equal(previewTankChange().revision, 1);
  });

  test('each change is announced as ["tank"] on the channel', async () => {
    setGlobal('localStorage', memoryStorage());
    const { previewTankChange, CHANNEL_NAME } = await fresh();
    const other = new BroadcastChannel(CHANNEL_NAME);
    try {
      const got = new Promise((resolve) => other.addEventListener('message', (e) => resolve(e.data), { once: true }));
      previewTankChange({ lightMode: 'sunset' });
      assert.deepEqual(await got, ['tank']);
    } finally {
      other.close();
    }
  });

  test('tank changes go to the preview without a host and to the host with one', async () => {
    setGlobal('localStorage', memoryStorage());
    const browser = await fresh();
    assert.equal((await browser.changeTankLevel(3)).tier, 'wallpaper');
    assert.equal((await browser.changeViewMode('orbit3d')).viewMode, 'orbit3d');
    await assert.rejects(browser.changeTankLevel(4), /未知鱼缸模式/);

    const native = fakeHost({ set_tank_tier: (a) => ({ tier: a.tier, revision: 1 }), set_tank_view_mode: 'busy' });
    setGlobal('native', native);
    const hosted = await fresh();
    assert.deepEqual(await hosted.changeTankLevel(2), { tier: 'large', revision: 1 });
    await assert.rejects(hosted.changeViewMode('immersive'), (e) => e === 'busy');
    await assert.rejects(hosted.changeTankLevel(0), /未知鱼缸模式/);
    assert.deepEqual(native.calls, [
      ['set_tank_tier', { tier: 'large' }],
      ['set_tank_view_mode', { viewMode: 'immersive' }],
    ]);
  });
});

describe('page controls', () => {
  function fakeGroup(choices) {
    const buttons = choices.map((choice) => {
      const attrs = { 'data-view-choice': choice };
      return { disabled: false, getAttribute: (k) => attrs[k] ?? null, setAttribute: (k, v) => (attrs[k] = v), attrs };
    });
    return { hidden: false, buttons, querySelectorAll: () => buttons };
  }

  test('view buttons show only for the giant tank and press the current view', async () => {
    const { renderViewModeControls } = await fresh();
    const cases = [
      // state, hidden, disabled, pressed orbit3d, pressed immersive
      [{ tier: 'wallpaper', viewMode: 'immersive', attached: false }, false, false, 'false', 'true'],
      [{ tier: 'giant', viewMode: 'orbit3d', attached: true }, false, true, 'true', 'false'],
      [{ tier: 'mini', viewMode: 'orbit3d', attached: false }, true, false, 'true', 'false'],
    ];
    for (const [state, hidden, disabled, orbit, immersive] of cases) {
      const group = fakeGroup(['orbit3d', 'immersive']);
      renderViewModeControls(group, state);
      assert.equal(group.hidden, hidden);
      assert.deepEqual(
        group.buttons.map((b) => b.disabled),
        [disabled, disabled],
      );
      assert.deepEqual(
        group.buttons.map((b) => b.attrs['aria-pressed']),
        [orbit, immersive],
      );
    }
    renderViewModeControls(null, {});
  });

  test('the error line shows for 4.5 s, restarts on a new message, and hides on click or clear', async (t) => {
    const { createErrorToast } = await fresh();
    t.mock.timers.enable({ apis: ['setTimeout'] });
    const logged = t.mock.method(console, 'error', () => {});
    const clicks = [];
    const node = { hidden: true, textContent: '', addEventListener: (type, fn) => type === 'click' && clicks.push(fn) };
    const toast = createErrorToast(node, 'Marevo：');

    toast.show(new Error('鱼缸忙'));
    assert.deepEqual([node.hidden, node.textContent], [false, 'Marevo：鱼缸忙']);
    assert.equal(logged.mock.callCount(), 1);
    t.mock.timers.tick(3000);
    toast.show('studio_only');
    assert.equal(node.textContent, 'Marevo：Something went wrong');
    t.mock.timers.tick(4499);
    assert.equal(node.hidden, false);
    t.mock.timers.tick(1);
    assert.equal(node.hidden, true);

    toast.show(new Error('vault_delete_work: not_found'));
    assert.equal(node.textContent, 'Marevo：Something went wrong');
    const spanish = createErrorToast(node, '', () => 'Algo salió mal');
    spanish.show('not_found');
    assert.equal(node.textContent, 'Algo salió mal');
    spanish.clear();

    toast.show({ code: 7 });
    assert.equal(node.textContent, 'Marevo：[object Object]');
    clicks.forEach((fn) => fn());
    assert.equal(node.hidden, true);
    toast.show(new Error('x'));
    toast.clear();
    assert.equal(node.hidden, true);
    // A cleared timer does not hide a later message early.
    toast.show(new Error('y'));
    t.mock.timers.tick(4499);
    assert.equal(node.hidden, false);

    const plain = createErrorToast({ hidden: true, textContent: '', addEventListener() {} });
    plain.show(new Error('z'));
  });
});

describe('session', () => {
  test('a burst of "fish" signals during one reload costs exactly one more', async () => {
    const native = fakeHost();
    setGlobal('native', native);
    const { createSession } = await fresh();
    const games = gatedGameStore();
    const session = createSession({ gameStore: games, fail: assert.fail });
    await settle();
    assert.equal(games.started, 1, 'ready reloads once the listener is registered');
    native.emit('studio-sync', ['fish', null]);
    native.emit('studio-sync', ['fish', null]);
    await settle();
    assert.equal(games.started, 1);
    games.pending.shift().resolve();
    await settle();
    assert.equal(games.started, 2);
    games.pending.shift().resolve();
    await session.ready;
    await settle();
    assert.equal(games.started, 2);
    native.emit('studio-sync', ['fish', null]);
    await settle();
    assert.equal(games.started, 3);
  });

  test('a failed reload goes to fail and does not stop the next', async () => {
    setGlobal('native', fakeHost());
    const { createSession } = await fresh();
    const games = gatedGameStore();
    const failures = [];
    const native = globalThis.native;
    createSession({ gameStore: games, fail: (e) => failures.push(e) });
    await settle();
    native.emit('studio-sync', ['fish', null]);
    games.pending.shift().reject(new Error('金库返回了无效的存档'));
    await settle();
    assert.equal(games.started, 2);
    assert.deepEqual(
      failures.map((e) => e.message),
      ['金库返回了无效的存档'],
    );
  });

  test('signals go to the host with the place as a string; failures go to fail', async () => {
    const native = fakeHost({ studio_sync: (a) => (a.topic === 'view' ? Promise.reject('未知状态主题') : null), vault_get_state: vaultView() });
    setGlobal('native', native);
    const { createSession } = await fresh();
    const failures = [];
    const session = createSession({ fail: (e) => failures.push(e) });
    await session.ready;
    await session.signal('decor', 7);
    await session.signal('decor-preview', 'rock-1', { x: 0.5, z: -1.25 });
    await session.signal('draw');
    await session.signal('view', 0);
    assert.deepEqual(native.calls, [
      ['vault_get_state', {}],
      ['studio_sync', { topic: 'decor', place: '7', preview: null }],
      ['studio_sync', { topic: 'decor-preview', place: 'rock-1', preview: { x: 0.5, z: -1.25 } }],
      ['studio_sync', { topic: 'draw', place: null, preview: null }],
      ['studio_sync', { topic: 'view', place: '0', preview: null }],
    ]);
    assert.deepEqual(failures, ['未知状态主题']);
  });

  test('received signals reach the stores, the page and the window', async () => {
    const native = fakeHost();
    setGlobal('native', native);
    const win = fakeWindow();
    setGlobal('window', win);
    const { createSession } = await fresh();
    const decor = recordingDecorStore();
    const games = gatedGameStore();
    const seen = [];
    createSession({ decorStore: decor, gameStore: games, onSignal: (...a) => seen.push(a), fail: assert.fail });
    await settle();
    games.pending.shift().resolve();
    await settle();

    native.emit('studio-sync', ['decor', '12']);
    native.emit('studio-sync', ['coins', null]);
    native.emit('studio-sync', ['draw-plant', 'plant-3']);
    native.emit('studio-sync', ['feed', 'f-91']);
    native.emit('studio-sync', ['decor-preview', '12', { x: 1, z: 2 }]);
    native.emit('studio-sync', ['decor-preview', '12', null]);
    native.emit('studio-sync', 'not an array');
    native.emit('studio-sync', [5, 'x']);
    await settle();
    assert.deepEqual(decor.reloads, [
      { remote: true, topicChanged: true, place: 12 },
      { remote: true, topicChanged: false, place: null },
    ]);
    assert.deepEqual(seen, [
      ['draw-plant', 'plant-3'],
      ['feed', 'f-91', null],
      ['decor-preview', '12', { x: 1, z: 2 }],
      ['decor-preview', '12', null],
    ]);
    assert.deepEqual(win.dispatched, [{ type: 'marevo:draw-plant', detail: 'plant-3' }]);
    assert.equal(games.started, 1);
  });

  test("local store changes are relayed; the session's own reloads are not", async () => {
    const native = fakeHost();
    setGlobal('native', native);
    const { createSession } = await fresh();
    const decor = recordingDecorStore();
    const games = gatedGameStore();
    // A store that tells its subscribers about every reload, as the vault store does.
    const refresh = games.refreshSnapshot.bind(games);
    games.refreshSnapshot = () => refresh().then(() => games.change());
    const session = createSession({ decorStore: decor, gameStore: games, fail: assert.fail });
    await settle();
    games.pending.shift().resolve();
    await session.ready;

    decor.change('coins');
    decor.change({ place: 9 });
    decor.change({ adjust: 9 });
    decor.change('layout');
    decor.change({ remote: true, place: 9, topicChanged: true });
    games.change();
    session.syncTankState({ tier: 'ultra' });
    session.syncTankState({ tier: 'nonsense' });
    native.emit('studio-sync', ['fish', null]);
    await settle();
    games.pending.shift().resolve();
    await settle();
    assert.deepEqual(games.tiers, ['wallpaper']);
    assert.deepEqual(
      native.calls.map(([, a]) => [a.topic, a.place]),
      [
        ['coins', null],
        ['decor', '9'],
        ['decor', null],
        ['decor', null],
        ['fish', null],
      ],
    );
  });

  test('storage events, focus and typing', async () => {
    setGlobal('native', fakeHost());
    const win = fakeWindow();
    setGlobal('window', win);
    const { createSession } = await fresh();
    const decor = recordingDecorStore();
    const games = gatedGameStore();
    const seen = [];
    createSession({ decorStore: decor, gameStore: games, onSignal: (...a) => seen.push(a), fail: assert.fail });
    await settle();
    games.pending.shift().resolve();
    await settle();

    win.fire('storage', { key: 'marevo.m25.aquascape.v2' });
    win.fire('storage', { key: 'marevo.m24.draw-plant.v1' });
    win.fire('storage', { key: null });
    win.fire('storage', { key: 'marevo.m2.browser.v1' }); // the sandbox key is not the host build's
    win.fire('storage', { key: PREVIEW_KEY }); // nor the preview
    win.fire('storage', { key: 'marevo.m2.presentation.v1' });
    await settle();
    assert.equal(games.started, 2);
    games.pending.shift().resolve();
    win.fire('focus');
    await settle();
    assert.equal(games.started, 3);
    assert.deepEqual(decor.reloads, [
      { remote: true, topicChanged: false, place: null },
      { remote: true, topicChanged: true, place: null },
    ]);
    assert.deepEqual(seen, [
      ['draw-plant', null],
      ['draw-plant', null],
      ['draw-plant', null],
    ]);
    assert.equal(win.dispatched.filter((e) => e.type === 'marevo:draw-plant').length, 3);

    const key = { isTrusted: true, repeat: false, isComposing: false, ctrlKey: false, altKey: false, metaKey: false, key: 'a', target: { tagName: 'BODY' } };
    const presses = [
      [{}, 1],
      [{ key: 'é' }, 1],
      [{ key: '😀' }, 1],
      [{ isTrusted: false }, 0],
      [{ repeat: true }, 0],
      [{ isComposing: true }, 0],
      [{ ctrlKey: true }, 0],
      [{ altKey: true }, 0],
      [{ metaKey: true }, 0],
      [{ key: 'Enter' }, 0],
      [{ target: { tagName: 'INPUT' } }, 0],
      [{ target: { tagName: 'textarea' } }, 0],
      [{ target: { tagName: 'DIV', isContentEditable: true } }, 0],
      [{ target: { tagName: 'SELECT' } }, 0],
      [{ target: { tagName: 'SPAN', parentElement: { tagName: 'DIV', getAttribute: (name) => (name === 'role' ? 'textbox' : null) } } }, 0],
    ];
    for (const [change, credited] of presses) {
      const before = decor.credits;
      win.fire('keydown', { ...key, ...change });
      assert.equal(decor.credits - before, credited, JSON.stringify(change));
    }
  });

  test('without a host the channel carries the signals both ways', async () => {
    setGlobal('localStorage', memoryStorage());
    const win = fakeWindow();
    setGlobal('window', win);
    const { createSession, CHANNEL_NAME } = await fresh();
    const other = new BroadcastChannel(CHANNEL_NAME);
    try {
      const decor = recordingDecorStore();
      const games = gatedGameStore();
      const seen = [];
      const session = createSession({ decorStore: decor, gameStore: games, onSignal: (...a) => seen.push(a), fail: assert.fail });
      const got = new Promise((resolve) => other.addEventListener('message', (e) => resolve(e.data), { once: true }));
      session.signal('select', 'fish-7');
      assert.deepEqual(await got, ['select', 'fish-7', null]);

      other.postMessage(['coins', '3', null]);
      other.postMessage(['tank']);
      await new Promise((resolve) => setTimeout(resolve, 20));
      assert.deepEqual(decor.reloads, [{ remote: true, topicChanged: false, place: 3 }]);
      assert.deepEqual(seen, [['tank', null, null]]);

      win.fire('storage', { key: PREVIEW_KEY });
      win.fire('storage', { key: 'marevo.m2.browser.v1' });
      await settle();
      assert.deepEqual(seen.at(-1), ['tank']);
      assert.equal(games.started, 1);
    } finally {
      other.close();
    }
  });

  test('a plain browser without a given vault store has an inert one', async () => {
    setGlobal('localStorage', memoryStorage());
    setGlobal('window', fakeWindow());
    const { createSession } = await fresh();
    const session = createSession({ fail: assert.fail });
    await session.ready;
    assert.equal(session.gameStore.getCapacity(), undefined);
    assert.deepEqual(session.gameStore.tankFish(), []);
    session.syncTankState({ tier: 'mini' });
  });

  test('without given stores: the catalog fish store over the vault and the real decor store over the page storage', async () => {
    const fish = Array.from({ length: 11 }, (_, i) => fishRow(`f${i}`, 'overtime_fish'));
    const native = fakeHost({ vault_get_state: vaultView({ fish, onboarding_done: true }) });
    setGlobal('native', native);
    const storage = memoryStorage({ 'marevo.m2.presentation.v1': JSON.stringify(fish.map((f) => f.id)) });
    setGlobal('localStorage', storage);
    const win = fakeWindow();
    setGlobal('window', win);
    const { createSession } = await fresh();
    const session = createSession({ fail: assert.fail });
    await session.ready;
    assert.equal(session.gameStore.getCapacity(), 10);
    assert.equal(session.gameStore.tankFish().length, 10);
    assert.equal(session.gameStore.getInventory().onboarded, true);
    // The tank's tier sets the capacity, and no signal goes out for it.
    const before = native.calls.length;
    session.syncTankState({ tier: 'large' });
    assert.equal(session.gameStore.getCapacity(), 25);
    assert.equal(session.gameStore.tankFish().length, 11);
    await settle();
    assert.equal(native.calls.length, before);
    // Another window's display change reaches this store through the storage event.
    storage.setItem('marevo.m2.presentation.v1', JSON.stringify(['f3']));
    win.fire('storage', { key: 'marevo.m2.presentation.v1' });
    await settle();
    await settle();
    assert.deepEqual(
      session.gameStore.tankFish().map((f) => f.id),
      ['f3'],
    );
    assert.ok(Object.isFrozen(session));

    // A fresh page holds the starting scape; typing credits coins, written and relayed.
    assert.equal(session.decorStore.read().items.length, 6);
    const key = { isTrusted: true, repeat: false, isComposing: false, ctrlKey: false, altKey: false, metaKey: false, key: 'a', target: { tagName: 'BODY' } };
    win.fire('keydown', key);
    await settle();
    assert.equal(JSON.parse(storage.getItem('marevo.m25.aquascape.v2')).coins, 501);
    assert.deepEqual(native.calls.at(-1), ['studio_sync', { topic: 'coins', place: null, preview: null }]);

    // The other window stows a piece: its signal reloads this store, and nothing is relayed back.
    const record = JSON.parse(storage.getItem('marevo.m25.aquascape.v2'));
    record.items[0].pose = null;
    storage.setItem('marevo.m25.aquascape.v2', JSON.stringify(record));
    const calls = native.calls.length;
    const heard = [];
    session.decorStore.subscribe((event) => heard.push(event));
    native.emit('studio-sync', ['decor', '1']);
    await settle();
    assert.deepEqual(heard, [{ remote: true, place: 1, topicChanged: true }]);
    assert.equal(session.decorStore.read().items[0].pose, null);
    assert.equal(native.calls.length, calls);
  });
});
