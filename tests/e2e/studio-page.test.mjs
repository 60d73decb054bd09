// The studio window's page served by the program's browser shell, in
// headless Chromium, against a stand-in for the host's `native` installed
// before the page loads: its start-up order, the title bar's commands, the
// host's events, and the ink overlay in a real canvas.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, startHost } from '../support/harness.mjs';
import { installFakeHost } from '../support/fake-host.mjs';
import { installVisibility } from '../support/page-visibility.mjs';
import { DEFAULT_TANK_STATE } from '../support/tank-state.mjs';
import { vaultView } from '../support/vault-view.mjs';
import { text } from '../../web/locale.js';

const HOST_EVENTS = [
  'language-changed',
  'vault-progress-changed',
  'tank-state-changed',
  'onboarding-replay',
  'autostart-path-warning',
  'studio-select-decor',
  'studio-sync',
];
const VAULT_VIEW = Object.freeze(
  vaultView({ brush_ink: { t1_pearl_aqua: 40000 }, unlocked_inks: ['t1_pearl_aqua'], starter_available: false, starter_step: 2, onboarding_done: true }),
);
const DEFAULT_RULES = Object.freeze({
  get_language: { value: ['en', false] },
  get_tank_state: { value: DEFAULT_TANK_STATE },
  take_studio_selection: { value: null },
  is_studio_maximized: { value: false },
  toggle_studio_maximize: { value: true },
  minimize_studio: { value: null },
  hide_studio: { value: null },
  studio_sync: { value: null },
  vault_get_state: { value: VAULT_VIEW },
  vault_brush_action: { value: { snapshot: VAULT_VIEW } },
  get_cat_connection: { value: false },
  cloud_available: { value: false },
});
// The service origin the program lists in the pages' policy; no server
// answers there: the update feed is answered by route interception.
const SERVICE_ORIGIN = 'https://127.0.0.1:47443';
// A decor record with one placed piece, number 12.
const DECOR_TWELVE = JSON.stringify({ coins: 500, items: [{ id: 12, kind: 'seiryu_rock_s', pose: { x: 0.5, z: 0.2, yaw: 0, scale: 1 } }] });

let host;
let browser;

before(async () => {
  host = await startHost({ env: { MAREVO_TEST_SERVICE_ORIGIN: SERVICE_ORIGIN } });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await host?.stop();
});

// Opens panel.html; `bridge: false` serves it without any host.
async function openStudioPage({ rules = {}, storage = {}, settings = null, bridge = true, viewport = { width: 1160, height: 760 } } = {}) {
  const page = await browser.newPage({ viewport });
  const messages = [];
  page.on('console', (message) => messages.push(`${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => messages.push(`pageerror: ${error.message}`));
  page.consoleMessages = messages;
  await page.addInitScript(installVisibility);
  if (bridge) await page.addInitScript(installFakeHost, { rules: { ...DEFAULT_RULES, ...rules }, storage, settings });
  else await page.route('**/__native/bridge.js', (route) => route.fulfill({ contentType: 'text/javascript', body: '' }));
  await page.goto(host.pageUrl('main', '/panel.html'));
  await page.waitForFunction(() => document.body.dataset.studioReady === 'true');
  return page;
}

const calls = (page, name) => page.evaluate((n) => window.fakeHost.named(n), name);
const emit = (page, event, payload) => page.evaluate(([e, p]) => window.fakeHost.emit(e, p), [event, payload]);
const pageErrors = (page) => page.consoleMessages.filter((m) => m.startsWith('pageerror:'));
const countOf = async (page, name) => (await calls(page, name)).length;
const selectedTab = (page) => page.getAttribute('#studio-tabs [aria-selected="true"]', 'data-tab');
const tankState = (patch) => ({ ...DEFAULT_TANK_STATE, ...patch });

describe('start-up and events', () => {
  test('every event is listened to before the language, the tank state and the selection are asked for, in that order', async () => {
    const page = await openStudioPage({ rules: { get_language: { value: ['ja', true] } } });
    try {
      const all = await page.evaluate(() => window.fakeHost.calls);
      const listens = all.filter((c) => c.name === 'listen').map((c) => c.args.event);
      for (const event of HOST_EVENTS) assert.ok(listens.includes(event), `listens to ${event}`);
      const lastListen = Math.max(...HOST_EVENTS.map((event) => all.findIndex((c) => c.name === 'listen' && c.args.event === event)));
      const order = ['get_language', 'get_tank_state', 'take_studio_selection'].map((name) => all.findIndex((c) => c.name === name));
      assert.ok(order[0] > lastListen, `asked after the listens: ${JSON.stringify(all.map((c) => c.name))}`);
      assert.deepEqual(
        [...order].sort((a, b) => a - b),
        order,
        'language, tank state, selection',
      );
      assert.ok(all.findIndex((c) => c.name === 'is_studio_maximized') > lastListen);
      assert.equal(await page.title(), 'Marevo · スタジオ');
      assert.equal(await page.getAttribute('html', 'lang'), 'ja');
      assert.equal(await page.getAttribute('#studio-maximize', 'title'), '最大化');
      assert.equal(await page.evaluate(() => localStorage.getItem('marevo.language')), 'ja');
      // A save without a name leaves a line in the board's notice line.
      await page.click('#draw-save');
      assert.equal(await page.textContent('#draw-info'), text('fishNameFirst', 'ja'));
      await emit(page, 'language-changed', ['es', true]);
      assert.equal(await page.title(), 'Marevo · Estudio');
      assert.equal(await page.textContent('#draw-info'), text('fishNameFirst', 'es'), 'the notice line follows the language');
      assert.equal(await page.getAttribute('#studio-close', 'title'), 'Ocultar estudio');
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
    }
  });

  test('the tabs come in order, all shown; each shows its section only', async () => {
    const page = await openStudioPage();
    try {
      const tabs = await page.$$eval('#studio-tabs [data-tab]', (buttons) => buttons.map((b) => [b.dataset.tab, b.hidden, b.textContent]));
      assert.deepEqual(
        tabs.map(([name]) => name),
        ['draw', 'decor', 'tank', 'water', 'gallery', 'raid'],
      );
      assert.deepEqual(
        tabs.filter(([, hidden]) => hidden).map(([name]) => name),
        [],
      );
      assert.equal(tabs[5][2], '🐾 Raids');
      assert.equal(tabs[4][2], 'Ink gallery');
      assert.equal(await selectedTab(page), 'draw');
      for (const [name, section] of [
        ['tank', 'tank-section'],
        ['water', 'water-section'],
        ['gallery', 'gallery-section'],
        ['raid', 'raid-panel'],
        ['draw', 'draw-board'],
      ]) {
        await page.click(`#tab-${name}`);
        const shown = await page.$$eval('#draw-board, #decor-section, #tank-section, #water-section, #gallery-section, #raid-panel', (all) =>
          all.filter((s) => !s.hidden).map((s) => s.id),
        );
        assert.deepEqual(shown, [section], name);
      }
      assert.equal(await page.textContent('#studio-pool'), 'World pool');
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
    }
  });

  test('"studio-select-decor": "__draw__" shows the draw tab and leaves decor alone; "12" selects decor item 12', async () => {
    const page = await openStudioPage({ rules: { take_studio_selection: { value: '12' } }, storage: { 'marevo.m25.aquascape.v2': DECOR_TWELVE } });
    try {
      assert.equal(await countOf(page, 'take_studio_selection'), 1, 'taken once at start');
      assert.equal(await selectedTab(page), 'decor');
      await page.waitForSelector('.decor-pin-selected[data-decor-id="12"]');
      await page.click('#tab-tank');
      // Nothing selected any more, so a draw selection would show if it touched the panel.
      await page.evaluate(() => document.querySelector('.decor-pin-selected')?.classList.remove('decor-pin-selected'));
      await page.evaluate(() => window.fakeHost.rule('take_studio_selection', { value: '__draw__' }));
      await emit(page, 'studio-select-decor', '__draw__');
      await page.waitForFunction(() => window.fakeHost.named('take_studio_selection').length === 2);
      await page.waitForFunction(() => !document.getElementById('draw-board').hidden);
      assert.equal(await selectedTab(page), 'draw');
      assert.equal(await page.locator('.decor-pin-selected').count(), 0, 'the decor panel was not asked to select');
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
    }
  });

  test('"autostart-path-warning" shows the warning in the status line', async () => {
    const page = await openStudioPage();
    try {
      assert.equal(await page.isHidden('#studio-status'), true);
      await emit(page, 'autostart-path-warning', null);
      await page.waitForSelector('#studio-status:not([hidden])');
      assert.match(await page.textContent('#studio-status'), /permanent folder/);
    } finally {
      await page.close();
    }
  });
});

describe('tank state', () => {
  test('the info line counts against the tier; an older revision changes nothing; attached, the close button says the tank plays on', async () => {
    const page = await openStudioPage();
    try {
      assert.match(await page.textContent('#info-count'), /^Mini tank · 0\/10 fish$/);
      assert.equal(await page.getAttribute('#studio-close', 'title'), 'Hide studio');
      await emit(page, 'tank-state-changed', tankState({ tier: 'large', revision: 3 }));
      await page.waitForFunction(() => document.getElementById('info-count').textContent.includes('0/25'));
      await emit(page, 'tank-state-changed', tankState({ attached: true, coverage: 'desktop', revision: 5 }));
      await page.waitForFunction(() => document.getElementById('info-count').textContent.includes('0/10'));
      assert.match(await page.getAttribute('#studio-close', 'title'), /keeps playing/);
      assert.equal(await page.isVisible('#studio-leave-wallpaper'), true);
      await emit(page, 'tank-state-changed', tankState({ tier: 'large', revision: 4 }));
      await emit(page, 'studio-sync', ['draw', null]);
      await page.waitForTimeout(100);
      assert.match(await page.textContent('#info-count'), /0\/10/, 'revision 4 after 5 is dropped');
      assert.match(await page.getAttribute('#studio-close', 'title'), /keeps playing/);
      await page.click('#studio-leave-wallpaper');
      await page.waitForFunction(() => window.fakeHost.named('set_wallpaper_attachment').length === 1);
      assert.deepEqual((await calls(page, 'set_wallpaper_attachment'))[0].args, { attached: false });
    } finally {
      await page.close();
    }
  });

  test('Escape leaves the giant tank full screen, but not from the name field', async () => {
    const giant = tankState({ tier: 'wallpaper', coverage: 'fullscreen', viewMode: 'immersive', revision: 1 });
    const page = await openStudioPage({
      rules: { get_tank_state: { value: giant }, set_giant_fullscreen: { value: { ...giant, coverage: 'workarea', revision: 2 } } },
    });
    try {
      assert.equal(await page.isVisible('#quick-mini'), true);
      await page.focus('#draw-name');
      await page.keyboard.press('Escape');
      await page.evaluate(() => document.getElementById('draw-canvas').dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })));
      assert.equal(await countOf(page, 'set_giant_fullscreen'), 0);
      await page.click('#tab-water');
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => window.fakeHost.named('set_giant_fullscreen').length === 1);
      assert.deepEqual((await calls(page, 'set_giant_fullscreen'))[0].args, { enabled: false });
      // The answer is applied: no longer full screen, so Escape asks nothing more.
      await page.waitForFunction(() => document.getElementById('quick-mini').getAttribute('aria-pressed') === 'false');
      await page.keyboard.press('Escape');
      // The button's tip is the page's own: shown under the pointer with
      // the current label, gone once the button is clicked.
      const tip = () => page.evaluate(() => [document.getElementById('quick-mini-tip')?.hidden, document.getElementById('quick-mini').title]);
      await page.hover('#quick-mini');
      await page.waitForFunction(() => document.getElementById('quick-mini-tip')?.hidden === false);
      assert.deepEqual(await tip(), [false, '']);
      assert.equal(await page.textContent('#quick-mini-tip'), await page.getAttribute('#quick-mini', 'aria-label'));
      await page.click('#quick-mini');
      assert.deepEqual(await tip(), [true, '']);
      await page.waitForFunction(() => window.fakeHost.named('set_giant_fullscreen').length === 2);
      assert.deepEqual((await calls(page, 'set_giant_fullscreen'))[1].args, { enabled: true });
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
    }
  });
});

describe('water tab', () => {
  // The settle time itself is pinned with fake timers in the slider
  // sender's unit test; here the page's wiring: nothing while it moves,
  // then the last value once, and a release sends only what is unsent.
  test('a slider sends one set_water_tuning with its last value once it settles, and a release sends at once', async () => {
    const page = await openStudioPage({ rules: { set_water_tuning: { value: tankState({ tuning: { wave: 0.7 }, revision: 1 }) } } });
    try {
      await page.click('#tab-water');
      const tunings = async () => (await calls(page, 'set_water_tuning')).map((c) => c.args);
      const whileMoving = await page.evaluate(() => {
        const slider = document.getElementById('water-wave');
        for (const value of ['0.5', '0.6', '0.7']) {
          slider.value = value;
          slider.dispatchEvent(new Event('input', { bubbles: true }));
        }
        return window.fakeHost.named('set_water_tuning').length;
      });
      assert.equal(whileMoving, 0, 'nothing is sent while the slider moves');
      await page.waitForFunction(() => window.fakeHost.named('set_water_tuning').length > 0);
      assert.deepEqual(await tunings(), [{ key: 'wave', value: 0.7 }]);
      assert.equal(await page.textContent('#water-sliders output'), '0.70');
      // Released after it settled: nothing new. Then a movement released at
      // once is sent without waiting; the calls keep their order, so a
      // second send of 0.7 would show before it.
      await page.evaluate(() => {
        const slider = document.getElementById('water-wave');
        slider.dispatchEvent(new Event('change', { bubbles: true }));
        slider.value = '0.9';
        slider.dispatchEvent(new Event('input', { bubbles: true }));
        slider.dispatchEvent(new Event('change', { bubbles: true }));
      });
      await page.waitForFunction(() => window.fakeHost.named('set_water_tuning').length > 1);
      assert.deepEqual(await tunings(), [
        { key: 'wave', value: 0.7 },
        { key: 'wave', value: 0.9 },
      ]);
    } finally {
      await page.close();
    }
  });

  test('"vivid" is stored and relayed; the automatic language asks the host for null', async () => {
    const page = await openStudioPage({ rules: { set_language: { value: ['es', true] } } });
    try {
      await page.click('#tab-water');
      await page.click('[data-brightness="vivid"]');
      await page.waitForFunction(() => window.fakeHost.named('studio_sync').some((c) => c.args.topic === 'fx-brightness'));
      assert.equal(await page.evaluate(() => localStorage.getItem('marevo:fx-brightness')), 'vivid');
      assert.deepEqual((await calls(page, 'studio_sync')).find((c) => c.args.topic === 'fx-brightness').args, {
        topic: 'fx-brightness',
        place: 'vivid',
        preview: null,
      });
      assert.equal(await page.getAttribute('[data-brightness="vivid"]', 'aria-pressed'), 'true');
      assert.equal(await page.inputValue('#water-language'), 'auto');
      await page.selectOption('#water-language', 'es');
      await page.waitForFunction(() => document.title === 'Marevo · Estudio');
      assert.equal(await page.evaluate(() => localStorage.getItem('marevo.language')), 'es');
      await page.evaluate(() => window.fakeHost.rule('set_language', { value: ['en', false] }));
      await page.selectOption('#water-language', 'auto');
      await page.waitForFunction(() => document.title === 'Marevo · Studio');
      assert.deepEqual(
        (await calls(page, 'set_language')).map((c) => c.args),
        [{ code: 'es' }, { code: null }],
      );
      assert.equal(await page.inputValue('#water-language'), 'auto');
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
    }
  });
});

describe('cat and world pool', () => {
  test('the cat is asked while the page is visible only; its answer shows on the info line and the board', async () => {
    const page = await openStudioPage({ rules: { get_cat_connection: { value: true } } });
    try {
      await page.waitForFunction(() => document.getElementById('info-cat').textContent === 'Brambel connected');
      assert.equal(await page.isVisible('#draw-cat'), true);
      assert.equal(await page.textContent('#draw-cat'), '🐱 +30%');
      const settledAt = await countOf(page, 'get_cat_connection');
      await page.waitForFunction((n) => window.fakeHost.named('get_cat_connection').length > n, settledAt);
      await page.evaluate(() => window.setVisibility('hidden'));
      const hiddenAt = await countOf(page, 'get_cat_connection');
      await page.waitForTimeout(1700);
      assert.equal(await countOf(page, 'get_cat_connection'), hiddenAt, 'no question while hidden');
      // Asked in the same turn as the page shows, not on the next tick of the poll.
      const askedNow = await page.evaluate(async () => {
        window.fakeHost.rule('get_cat_connection', { value: false });
        window.setVisibility('visible');
        await new Promise((done) => setTimeout(done, 0));
        return window.fakeHost.named('get_cat_connection').length;
      });
      assert.equal(askedNow, hiddenAt + 1, 'asked at once when visible');
      await page.waitForFunction(() => document.getElementById('info-cat').textContent === 'Brambel isn’t running');
      assert.equal(await page.isHidden('#draw-cat'), true);
    } finally {
      await page.close();
    }
  });

  test('the world pool opens through the host, else the page opens it; without a service origin the button is off', async () => {
    const origin = 'http://127.0.0.1:9';
    const page = await openStudioPage({ settings: { serviceOrigin: origin }, rules: { open_external_url: { error: 'disallowed_url' } } });
    const plain = await openStudioPage();
    try {
      await page.evaluate(() => {
        window.opened = [];
        window.open = (...args) => window.opened.push(args);
      });
      await page.click('#studio-pool');
      await page.waitForFunction(() => window.opened.length === 1);
      assert.deepEqual(
        (await calls(page, 'open_external_url')).map((c) => c.args),
        [{ url: `${origin}/pool/` }],
      );
      assert.deepEqual(await page.evaluate(() => window.opened), [[`${origin}/pool/`, '_blank', 'noopener,noreferrer']]);
      // The host's web view opens no window of its own: the page says so.
      await page.waitForSelector('#studio-toast:not([hidden])');
      assert.equal(await page.textContent('#studio-toast'), 'The world pool page could not be opened.');
      assert.equal(await plain.isDisabled('#studio-pool'), true);
      await plain.click('#studio-pool', { force: true });
      assert.equal(await countOf(plain, 'open_external_url'), 0);
    } finally {
      await page.close();
      await plain.close();
    }
  });
});

describe('update bar', () => {
  const FEED = `${SERVICE_ORIGIN}/latest.json`;
  const checked = (page) => page.waitForFunction(() => document.getElementById('fish-update-bar').dataset.checked === 'true');
  const barShown = (page) => page.$eval('#fish-update-bar', (bar) => !bar.hidden && getComputedStyle(bar).display === 'flex');
  const barText = (remote) => `🎉 Marevo v${remote} is out (you have v0.1.2) · with the shared wallet, fish raids and better inks`;

  // The studio with the host's version and service origin, its update feed
  // answered from the cross-origin service as `reply()` says (the body is
  // made JSON), with the CORS header a browser needs for it.
  async function openWithFeed(reply, { rules = {} } = {}) {
    const page = await browser.newPage({ viewport: { width: 1160, height: 760 } });
    const requests = [];
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.route(FEED, (route) => {
      requests.push(route.request());
      const { status = 200, body } = reply();
      return route.fulfill({ status, contentType: 'application/json', headers: { 'access-control-allow-origin': host.origin }, body: JSON.stringify(body) });
    });
    await page.addInitScript(installFakeHost, {
      rules: { ...DEFAULT_RULES, open_external_url: { value: null }, ...rules },
      settings: { version: '0.1.2', serviceOrigin: SERVICE_ORIGIN },
    });
    await page.addInitScript(() => {
      window.opened = [];
      window.open = (...args) => window.opened.push(args);
    });
    await page.goto(host.pageUrl('main', '/panel.html'));
    await checked(page);
    page.requests = requests;
    page.errors = errors;
    return page;
  }

  // Loads `page` again with the feed that `change()` sets, counting its
  // requests from there.
  async function reloadWith(page, change) {
    change();
    page.requests.length = 0;
    await page.reload();
    await checked(page);
  }

  test('a newer release shows the bar, read without a second "v"; the same or an older one shows nothing', async () => {
    const cases = [
      // what, feed, bar text or null
      ['newer, with a "v"', { status: 200, body: { version: 'v0.2.0', url: `${SERVICE_ORIGIN}/get/0.2.0` } }, barText('0.2.0')],
      ['newer by number, not by text', { status: 200, body: { version: '0.1.10' } }, barText('0.1.10')],
      ['the running version', { status: 200, body: { version: '0.1.2' } }, null],
      ['an older one', { status: 200, body: { version: '0.0.9' } }, null],
      ['a reply that is not OK', { status: 503, body: { version: '0.2.0' } }, null],
    ];
    // One page for all the cases: each reloads it with the next reply, as
    // the bar starts afresh on every load of the page.
    let feed = cases[0][1];
    const page = await openWithFeed(() => feed);
    try {
      for (const [index, [what, reply, shown]] of cases.entries()) {
        if (index > 0) await reloadWith(page, () => (feed = reply));
        assert.equal(page.requests.length, 1, what);
        const [request] = page.requests;
        assert.equal(request.headers().origin, host.origin, `${what}: asked across origins`);
        assert.equal(await barShown(page), shown !== null, what);
        if (shown !== null) assert.equal(await page.textContent('#fish-update-text'), shown, what);
      }
    } finally {
      await page.close();
    }
  });

  test('the download button opens the release page on the service, and the service root for a url on another host', async () => {
    const cases = [
      // what, feed url, page opened
      ['on the service', `${SERVICE_ORIGIN}/get/Marevo-0.2.0`, `${SERVICE_ORIGIN}/get/Marevo-0.2.0`],
      ['on another host', 'https://elsewhere.example/Marevo-0.2.0', `${SERVICE_ORIGIN}/`],
    ];
    let feedUrl = cases[0][1];
    const page = await openWithFeed(() => ({ body: { version: '0.2.0', url: feedUrl } }), { rules: { open_external_url: { error: 'disallowed_url' } } });
    try {
      for (const [index, [what, url, opened]] of cases.entries()) {
        if (index > 0) await reloadWith(page, () => (feedUrl = url));
        await page.click('#fish-update-dl');
        await page.waitForFunction(() => window.opened.length === 1);
        assert.deepEqual(
          (await calls(page, 'open_external_url')).map((c) => c.args),
          [{ url: opened }],
          what,
        );
        assert.deepEqual(
          await page.evaluate(() => window.opened),
          [[opened, '_blank', 'noopener,noreferrer']],
          `${what}: the page opens it when the host refuses`,
        );
      }
    } finally {
      await page.close();
    }
  });

  test('a dismissed version stays dismissed across reloads of the session; a newer one shows the bar again', async () => {
    let version = 'v0.2.0';
    const page = await openWithFeed(() => ({ body: { version } }));
    try {
      assert.equal(await barShown(page), true);
      await page.click('#fish-update-dismiss');
      assert.equal(await barShown(page), false);
      assert.equal(await page.evaluate(() => sessionStorage.getItem('marevo:dismissed-update')), 'v0.2.0');
      await page.reload();
      await checked(page);
      assert.equal(page.requests.length, 2);
      assert.equal(await barShown(page), false, 'still dismissed');
      version = '0.2.1';
      await page.reload();
      await checked(page);
      assert.equal(await barShown(page), true, 'a newer version');
      assert.equal(await page.textContent('#fish-update-text'), barText('0.2.1'));
      assert.deepEqual(page.errors, []);
    } finally {
      await page.close();
    }
  });
});

// The host's reply to any cloud request: one anonymous account whose
// snapshot carries the vault.
const CLOUD_ACCOUNT = Object.freeze({
  status: 200,
  data: {
    accountId: 'acct-e2e',
    email: null,
    snapshot: { payload: { v: 2, accountId: 'acct-e2e', revision: 1, status: 'active', state: VAULT_VIEW }, signature: 'c2ln' },
  },
});

describe('cloud capsule', () => {
  test('without a cloud it reads "Local mode", its dialog explains, and no cloud request is made', async () => {
    const page = await openStudioPage();
    try {
      await page.waitForSelector('#cloud-account:not([hidden])');
      assert.equal(await page.textContent('#cloud-account'), 'Local mode');
      await page.click('#cloud-account');
      assert.equal(await page.isVisible('#cloud-dialog'), true);
      assert.equal(await page.textContent('#cloud-hint'), 'Cloud features aren’t available. Everything is saved on this computer.');
      assert.equal(await page.isHidden('#cloud-sync'), true);
      assert.equal(await page.locator('#cloud-auth-host > *').count(), 0);
      assert.deepEqual(await calls(page, 'cloud_request'), []);
    } finally {
      await page.close();
    }
  });

  test('with a cloud the account is restored at load and its panel opens behind the capsule', async () => {
    const page = await openStudioPage({ rules: { cloud_available: { value: true }, cloud_request: { value: CLOUD_ACCOUNT } } });
    try {
      await page.waitForSelector('#cloud-account[data-state="active"]');
      assert.equal(await page.textContent('#cloud-account'), 'Cloud account');
      const [first] = await calls(page, 'cloud_request');
      assert.deepEqual(first.args, { request: { method: 'GET', path: '/v2/state', session: 'required' } });
      await page.click('#cloud-account');
      assert.equal(await page.textContent('.mr-cloud-status'), 'Anonymous cloud account');
      // A hidden part stays hidden whatever the panel's display rules say.
      assert.equal(await page.isHidden('.mr-cloud-notice'), true);
      assert.equal(await page.isHidden('.mr-cloud-modal'), true);
      // Every cloud request gets the account back, so the works list is
      // unreadable: the sync line says so and keeps the local copies.
      await page.waitForSelector('#cloud-sync:not([hidden])');
      assert.equal(await page.textContent('#cloud-sync'), 'Could not complete cloud sync. Local copies are kept.');
      await page.click('.mr-cloud-bind');
      assert.equal(await page.isVisible('.mr-cloud-modal'), true);
      assert.equal(await page.getAttribute('.mr-cloud-modal input[type="email"]', 'autocomplete'), 'email');
      assert.equal(await page.isHidden('.mr-cloud-otp'), true);
      await page.keyboard.press('Escape');
      assert.equal(await page.isHidden('.mr-cloud-modal'), true);
      assert.equal(await page.isVisible('#cloud-dialog'), true, 'the studio dialog stays open');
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

describe('saving into the tank', () => {
  test('inside a frame of its own origin the page tells the parent of each fish saved into the tank', async () => {
    const page = await openStudioPage();
    try {
      await page.evaluate(() => {
        window.saved = [];
        window.addEventListener('message', (event) => window.saved.push({ data: event.data, same: event.origin === location.origin }));
        const frame = document.createElement('iframe');
        frame.src = '/panel.html';
        frame.style.cssText = 'position:fixed;inset:0;width:100vw;height:100vh;border:0;z-index:9';
        document.body.append(frame);
      });
      const handle = await page.waitForSelector('iframe');
      const frame = await handle.contentFrame();
      await frame.waitForFunction(() => document.body?.dataset.studioReady === 'true');
      await frame.fill('#draw-name', 'Nemo');
      const box = await frame.locator('#draw-canvas').boundingBox();
      const at = (fx, fy) => [box.x + box.width * fx, box.y + box.height * fy];
      await page.mouse.move(...at(0.3, 0.5));
      await page.mouse.down();
      for (let i = 1; i <= 24; i++) await page.mouse.move(...at(0.3 + i * 0.016, 0.5 + Math.sin(i / 3) * 0.08));
      await page.mouse.up();
      await frame.click('#draw-save');
      await page.waitForFunction(() => window.saved.length > 0);
      const fish = await frame.evaluate(() => JSON.parse(localStorage.getItem('marevo.m22.draw-fish.v1')).fish);
      const nemo = fish.find((f) => f.name === 'Nemo');
      assert.ok(nemo?.inTank, JSON.stringify(fish));
      assert.deepEqual(await page.evaluate(() => window.saved), [{ data: { type: 'marevo-fish-saved', id: nemo.id }, same: true }]);
      await frame.click('#tab-tank');
      await frame.waitForFunction(() => document.getElementById('info-count').textContent.includes('1/10'));
      assert.match(await frame.textContent('#tank-fish'), /Nemo · Small fish · In tank/);
    } finally {
      await page.close();
    }
  });
  test('my fish in the tank tab: moved out of the tank, deleted on a second click, all cleared the same way', async () => {
    const fish = [
      { id: 'draw-bubbles', name: 'Bubbles', png: PNG, size: 'small', inTank: true },
      { id: 'draw-gill', name: 'Gill', png: PNG, size: 'medium', inTank: false },
      { id: 'draw-fin', name: 'Fin', png: PNG, size: 'small', inTank: false },
    ];
    const page = await openStudioPage({ storage: { 'marevo.m22.draw-fish.v1': JSON.stringify({ fish }) } });
    const stored = () => page.evaluate(() => JSON.parse(localStorage.getItem('marevo.m22.draw-fish.v1')).fish.map((f) => [f.name, f.inTank]));
    const rowButton = (id, action) => `#tank-fish [data-id="${id}"] button[data-action="${action}"]`;
    try {
      // The board's own list on the draw tab moves a fish too: the count
      // under the tabs follows it.
      const boardToggle = '#draw-list [data-id="draw-gill"] button[data-action="toggle"]';
      assert.match(await page.textContent('#info-count'), /1\/10/);
      await page.click(boardToggle);
      assert.match(await page.textContent('#info-count'), /2\/10/);
      await page.click(boardToggle);
      assert.match(await page.textContent('#info-count'), /1\/10/);
      await page.click('#tab-tank');
      assert.match(await page.textContent('#info-count'), /1\/10/);
      assert.match(await page.textContent('#tank-fish'), /Gill · Medium fish · In storage/);
      await page.click(rowButton('draw-bubbles', 'toggle'));
      assert.deepEqual(await stored(), [
        ['Bubbles', false],
        ['Gill', false],
        ['Fin', false],
      ]);
      assert.match(await page.textContent('#info-count'), /0\/10/);
      await page.waitForFunction(() => window.fakeHost.named('studio_sync').some((c) => c.args.topic === 'draw'));
      await page.click(rowButton('draw-gill', 'delete'));
      assert.equal(await page.textContent(rowButton('draw-gill', 'delete')), 'Click again to delete');
      assert.equal((await stored()).length, 3);
      await page.click(rowButton('draw-gill', 'delete'));
      assert.deepEqual(
        (await stored()).map(([name]) => name),
        ['Bubbles', 'Fin'],
      );
      assert.equal(await page.textContent('#tank-clear-all'), 'Delete all (2)');
      await page.click('#tank-clear-all');
      assert.equal(await page.textContent('#tank-clear-all'), 'Click again to delete all');
      await page.click('#tank-clear-all');
      assert.deepEqual(await stored(), []);
      assert.equal(await page.isHidden('#tank-clear-all'), true);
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

describe('looks that follow their cause', () => {
  const looks = (page, selector) =>
    page.evaluate((s) => {
      const style = getComputedStyle(document.querySelector(s));
      return { background: style.backgroundColor, ring: style.boxShadow };
    }, selector);

  test('the chosen swatch keeps its colour under a ring', async () => {
    const page = await openStudioPage();
    try {
      // Two colours in turn: the chosen one shows its own fill and a ring.
      for (const index of [2, 0]) {
        const swatch = `#draw-palette .draw-swatch:nth-child(${index + 1})`;
        await page.click(swatch);
        await page.waitForSelector(`${swatch}.is-active`);
        const own = await page.evaluate((s) => {
          const probe = document.createElement('div');
          probe.style.background = document.querySelector(s).style.getPropertyValue('--swatch');
          document.body.append(probe);
          const colour = getComputedStyle(probe).backgroundColor;
          probe.remove();
          return colour;
        }, swatch);
        const chosen = await looks(page, swatch);
        assert.equal(chosen.background, own);
        assert.match(chosen.ring, /rgb\(56, 189, 248\)/);
      }
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
    }
  });

  test('the × is no longer lit after the window hid under the pointer', async () => {
    const page = await openStudioPage();
    try {
      await page.hover('#studio-close');
      assert.equal((await looks(page, '#studio-close')).background, 'rgb(185, 28, 28)');
      await page.evaluate(() => window.setVisibility('hidden'));
      await page.evaluate(() => window.setVisibility('visible'));
      assert.equal((await looks(page, '#studio-close')).background, 'rgba(0, 0, 0, 0)');
      await page.hover('#studio-minimize');
      await page.hover('#studio-close');
      assert.equal((await looks(page, '#studio-close')).background, 'rgb(185, 28, 28)', 'lit again when the pointer comes back');
    } finally {
      await page.close();
    }
  });

  test('selecting a piece of decor shows its adjustments without moving the list', async () => {
    const page = await openStudioPage();
    try {
      await page.click('#tab-decor');
      const rowButtons = () => page.evaluate(() => [...document.querySelectorAll('.decor-row-action')].map((b) => Math.round(b.getBoundingClientRect().top)));
      const resting = await rowButtons();
      assert.ok(resting.length >= 6);
      await page.click('.decor-row:nth-child(2) .decor-row-action');
      await page.waitForSelector('.decor-fine:not([hidden])');
      assert.deepEqual(await rowButtons(), resting);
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
