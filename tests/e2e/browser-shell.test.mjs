// The program's browser shell driven from Chromium: asset serving, the
// page policy, the pages' settings, window permissions, window tokens, and
// the tank page pressed into the shell's simulated desktop.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { buildDir } from '../support/build.mjs';
import { call, launchBrowser, openBridgePage, startHost } from '../support/harness.mjs';
import { DEFAULT_TANK_STATE } from '../support/tank-state.mjs';

// The build's CMake cache setting of that name; "" when unset.
function cacheSetting(name) {
  const line = readFileSync(join(buildDir, 'CMakeCache.txt'), 'utf8')
    .split('\n')
    .find((entry) => entry.startsWith(`${name}:`));
  return line ? line.slice(line.indexOf('=') + 1) : '';
}

const VERSION = JSON.parse(readFileSync(new URL('../../package.json', import.meta.url), 'utf8')).version;
const OVERRIDES = ['MAREVO_TEST_SERVICE_ORIGIN', 'MAREVO_TEST_SITE_ORIGIN'];

let host;
let browser;

before(async () => {
  host = await startHost({
    args: ['--dev-window=studio=dev/bridge.html'],
    windows: ['main', 'studio'],
    env: Object.fromEntries(OVERRIDES.map((name) => [name, undefined])),
  });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await host?.stop();
});

describe('asset serving', () => {
  // Compressing on loopback only costs the host's time, which the pages need.
  test('assets go out as they stand, even to a browser that takes brotli', async () => {
    for (const path of ['/', '/aquarium.js', '/panel.css']) {
      const response = await fetch(host.origin + path, { headers: { 'accept-encoding': 'br, gzip' } });
      assert.equal(response.headers.get('content-encoding'), null, path);
      assert.equal(Number(response.headers.get('content-length')), (await response.arrayBuffer()).byteLength, path);
    }
  });

  test('paths resolve by the table rules', async () => {
    const cases = [
      ['/', '<title>Marevo</title>'],
      ['/index.html', '<title>Marevo</title>'],
      ['/dev/bridge', '<title>Bridge check</title>'],
      ['/dev/bridge.html', '<title>Bridge check</title>'],
      ['/no/such/page', '<title>Marevo</title>'],
    ];
    for (const [path, marker] of cases) {
      const response = await fetch(host.origin + path);
      assert.equal(response.status, 200, path);
      assert.match(response.headers.get('content-type'), /^text\/html/, path);
      assert.ok((await response.text()).includes(marker), `${path} serves the page with ${marker}`);
    }
  });

  test('HTML carries the policy with its directives in order', async () => {
    const policy = (await fetch(`${host.origin}/index.html`)).headers.get('content-security-policy');
    const names = policy.split('; ').map((directive) => directive.split(' ')[0]);
    assert.deepEqual(names, ['default-src', 'script-src', 'style-src', 'style-src-attr', 'img-src', 'connect-src', 'object-src']);
    assert.match(policy, /script-src 'self' 'wasm-unsafe-eval' 'sha256-[A-Za-z0-9+/]+=*'/);
    assert.match(policy, /object-src 'none'$/);
  });

  test('scripts and styles are served with their types and no policy', async () => {
    const js = await fetch(`${host.origin}/app.js`);
    assert.match(js.headers.get('content-type'), /^text\/javascript/);
    assert.equal(js.headers.get('content-security-policy'), null);
    const css = await fetch(`${host.origin}/style.css`);
    assert.match(css.headers.get('content-type'), /^text\/css/);
  });
});

describe('page policy in the browser', () => {
  test('listed inline scripts run, a script added at run time is refused', async () => {
    const page = await openBridgePage(browser, host, 'main');
    assert.equal(await page.evaluate(() => window.bridgeInlineAllowed), true);
    assert.equal(await page.evaluate(() => window.bridgeCheck.tryInlineScript()), false);
    await page.close();
  });

  test('the vendored libraries load through the import map', async () => {
    const page = await browser.newPage();
    await page.goto(host.pageUrl('main', '/dev/three.html'));
    await page.waitForFunction(() => window.threeCheck !== undefined);
    const check = await page.evaluate(() => window.threeCheck);
    assert.deepEqual(check, { revision: '187', orbit: 'function', composer: 'function', quarks: 'function' });
    await page.close();
  });
});

describe('settings', () => {
  const connectSrc = async (program) =>
    (await fetch(`${program.origin}/index.html`)).headers
      .get('content-security-policy')
      .split('; ')
      .find((directive) => directive.startsWith('connect-src '));
  // native.settings, and what web/lib/settings.js reads from it.
  const pageSettings = async (program) => {
    const page = await openBridgePage(browser, program, 'main');
    const read = await page.evaluate(async () => ({
      native: window.native.settings,
      frozen: Object.isFrozen(window.native.settings) && Object.isFrozen(window.native),
      lib: (await import('/lib/settings.js')).readSettings(),
    }));
    await page.close();
    return read;
  };
  const expectSettings = async (program, { serviceOrigin, siteOrigin }) => {
    const expected = { version: VERSION, serviceOrigin, siteOrigin };
    assert.deepEqual(await pageSettings(program), { native: expected, frozen: true, lib: expected });
    const listed = [serviceOrigin, siteOrigin].filter(Boolean);
    assert.equal(await connectSrc(program), ["connect-src 'self' blob: ipc: http://ipc.localhost", ...listed].join(' '));
  };
  const overrideLines = (program) =>
    program
      .stderr()
      .split('\n')
      .filter((line) => line.includes('MAREVO_TEST_'));

  test("without an override the pages and the policy have the build's values", async () => {
    await expectSettings(host, { serviceOrigin: cacheSetting('MAREVO_SERVICE_ORIGIN'), siteOrigin: cacheSetting('MAREVO_SITE_ORIGIN') });
    assert.deepEqual(overrideLines(host), []);
  });

  test('a loopback override fills an empty origin; another value is ignored with one line', async () => {
    const service = cacheSetting('MAREVO_SERVICE_ORIGIN');
    const site = cacheSetting('MAREVO_SITE_ORIGIN');
    const program = await startHost({
      env: { MAREVO_TEST_SERVICE_ORIGIN: 'http://127.0.0.1:8080', MAREVO_TEST_SITE_ORIGIN: 'https://127.0.0.1.evil.example:1\nMarevo: forged' },
    });
    try {
      await expectSettings(program, { serviceOrigin: service || 'http://127.0.0.1:8080', siteOrigin: site });
      const lines = overrideLines(program);
      if (site) {
        assert.deepEqual(lines, [], 'a build with its origin set never reads the variable');
      } else {
        assert.equal(lines.length, 1, program.stderr());
        assert.match(lines[0], /^Marevo: MAREVO_TEST_SITE_ORIGIN ignored: "https:\/\/127\.0\.0\.1\.evil\.example:1\?Marevo: forged"/);
      }
      assert.ok(!program.stderr().split('\n').includes('Marevo: forged'));
    } finally {
      await program.stop();
    }
  });
});

describe('command bridge', () => {
  test('the tank window reads the tank state with its keys in order', async () => {
    const page = await openBridgePage(browser, host, 'main');
    const answer = await call(page, 'get_tank_state', {});
    assert.equal(answer.ok, true);
    assert.deepEqual(Object.keys(answer.value), Object.keys(DEFAULT_TANK_STATE));
    assert.deepEqual(answer.value, DEFAULT_TANK_STATE);
    assert.deepEqual(await call(page, 'get_wallpaper_mode'), { ok: true, value: false });
    await page.close();
  });

  test('window grants are enforced before the dispatcher', async () => {
    const main = await openBridgePage(browser, host, 'main');
    const studio = await openBridgePage(browser, host, 'studio');
    const refused = [
      [studio, 'get_render_budget', 'studio'],
      [main, 'set_language', 'main'],
      [main, 'plugin:window|start_dragging', 'main'],
      [main, 'no_such_command', 'main'],
    ];
    for (const [page, name, label] of refused) {
      const answer = await call(page, name, {});
      assert.equal(answer.ok, false, name);
      assert.match(answer.error, new RegExp(`${name.replace(/[|]/g, '\\|')} not allowed for window \`${label}\``));
    }
    // Built: the browser shell's windows stand on a simulated desktop.
    const switched = await call(studio, 'set_tank_tier', { tier: 'large' });
    assert.equal(switched.ok, true, JSON.stringify(switched));
    assert.equal(switched.value.tier, 'large');
    // Names match exactly: case and trailing blanks are not forgiven.
    for (const name of ['Get_tank_state', 'get_tank_state ']) {
      const answer = await call(main, name, {});
      assert.equal(answer.ok, false, JSON.stringify(name));
    }
    assert.equal((await call(studio, 'get_tank_state', {})).ok, true);
    await main.close();
    await studio.close();
  });

  test('a call needs a valid window token and a page of this application', async () => {
    const body = JSON.stringify({ cmd: 'get_tank_state', args: {} });
    const post = (headers) => fetch(`${host.origin}/__native/invoke`, { method: 'POST', headers: { 'Content-Type': 'application/json', ...headers }, body });
    for (const token of ['', 'not-a-token', host.token('main').slice(1)]) {
      const response = await post({ Origin: host.origin, 'X-Marevo-Window': token });
      assert.equal(response.status, 403, JSON.stringify(token));
      assert.equal((await response.json()).ok, false);
    }
    const remote = await (await post({ Origin: 'http://example.com', 'X-Marevo-Window': host.token('main') })).json();
    assert.equal(remote.ok, false);
    assert.match(remote.error, /not allowed/);
    const own = await (await post({ Origin: host.origin, 'X-Marevo-Window': host.token('main') })).json();
    assert.equal(own.ok, true);
  });

  test('listening is granted to both windows', async () => {
    for (const label of ['main', 'studio']) {
      const page = await openBridgePage(browser, host, label);
      const unlisten = await page.evaluate(async () => typeof (await window.bridgeCheck.listen('tank-state-changed')));
      assert.equal(unlisten, 'function', label);
      await page.close();
    }
  });
});

describe('raid records in the sync folder', () => {
  test('both windows send the cat away and back through cat-away.json; the profile the cat wrote is answered', async () => {
    const sync = join(host.home, 'roaming', 'Brambel', 'sync');
    const main = await openBridgePage(browser, host, 'main');
    const studio = await openBridgePage(browser, host, 'studio');
    assert.deepEqual(await call(studio, 'raid_cat_profile', {}), { ok: true, value: null }, 'no cat yet');
    mkdirSync(sync, { recursive: true });
    const profile = { v: 1, ts: Date.now(), pid: 4242, name: 'Mochi', skinId: 'tabby', accessories: ['bell'] };
    writeFileSync(join(sync, 'cat-profile.json'), JSON.stringify(profile));
    assert.deepEqual(await call(main, 'raid_cat_profile', {}), { ok: true, value: profile });

    const away = () => JSON.parse(readFileSync(join(sync, 'cat-away.json'), 'utf8'));
    for (const [page, raidId] of [
      [studio, 'raid-1'],
      [main, 'raid-2'],
    ]) {
      const args = { raidId, targetName: '小鱼缸', startedAt: 1000, endsAt: 61000 };
      assert.deepEqual(await call(page, 'raid_set_cat_away', args), { ok: true, value: null }, raidId);
      assert.deepEqual(away(), { v: 1, active: true, ...args });
    }
    assert.deepEqual(await call(studio, 'raid_clear_cat_away', { report: 'caught 2' }), { ok: true, value: null });
    const back = away();
    assert.equal(back.active, false);
    assert.equal(back.lastReport, 'caught 2');
    await main.close();
    await studio.close();
  });
});

describe('wallpaper mode', () => {
  const prefFile = () => join(host.home, 'local', 'app.marevo.aquarium', 'wallpaper-pref.json');
  const body = (page) =>
    page.evaluate(() => ({
      coverage: document.body.dataset.coverage,
      attached: document.body.classList.contains('attached'),
      hud: getComputedStyle(document.getElementById('mini-hud')).visibility,
    }));

  test('the wallpaper button of the tank page attaches the mini tank; exit_wallpaper_mode takes it out', async () => {
    // An earlier test left the tank large; the mini tank has the button.
    const studio = await openBridgePage(browser, host, 'studio');
    assert.equal((await call(studio, 'set_tank_tier', { tier: 'mini' })).ok, true);
    const tank = await browser.newPage({ viewport: { width: 320, height: 480 } });
    await tank.goto(host.urls.get('main'), { waitUntil: 'domcontentloaded' });
    // The page has the host's state once the button is on.
    await tank.waitForFunction(
      () => {
        const button = document.getElementById('mini-wallpaper');
        return document.body.dataset.coverage === 'windowed' && !button.hidden && !button.disabled;
      },
      undefined,
      { polling: 250 },
    );
    // Without WebGL here the page gives up drawing and shows its error line
    // for a few seconds over the button's corner: the button is pressed
    // from the keyboard, which no overlay stops.
    await tank.focus('#mini-wallpaper');
    await tank.keyboard.press('Enter');
    await tank.waitForFunction(() => document.body.dataset.coverage === 'desktop', undefined, { polling: 250 });
    assert.deepEqual(await body(tank), { coverage: 'desktop', attached: true, hud: 'hidden' });
    assert.deepEqual(JSON.parse(readFileSync(prefFile(), 'utf8')), { enabled: true });

    const attached = await call(studio, 'get_tank_state', {});
    assert.equal(attached.value.attached, true);
    assert.equal(attached.value.clickThrough, true);
    assert.deepEqual(await call(studio, 'exit_wallpaper_mode', {}), { ok: true, value: null });
    await tank.waitForFunction(() => document.body.dataset.coverage === 'windowed', undefined, { polling: 250 });
    assert.equal((await body(tank)).attached, false);
    assert.deepEqual(JSON.parse(readFileSync(prefFile(), 'utf8')), { enabled: false });
    await studio.close();
    await tank.close();
  });
});

describe('tray lines', () => {
  // The size item of that tier is checked (items may sit in submenus).
  const checked = (tier) => (tray) => {
    const find = (entries) => entries.some((entry) => (entry.id === tier && entry.checked === true) || find(entry.items ?? []));
    return find(tray.menu ?? []);
  };
  const switchTo = async (page, tier) => assert.equal((await call(page, 'set_tank_tier', { tier })).ok, true, tier);

  test('each change of the tray is printed once', async () => {
    const studio = await openBridgePage(browser, host, 'studio');
    await switchTo(studio, 'mini');
    const before = host.trays().length;
    await switchTo(studio, 'large');
    const large = host.trays().indexOf(await host.trayWhere(checked('large'), 30000, before));
    // The next change shows that nothing more of the first was coming.
    await switchTo(studio, 'mini');
    const mini = host.trays().indexOf(await host.trayWhere(checked('mini'), 30000, large + 1));
    assert.equal(mini, large + 1, `the change to large printed ${mini - large} lines`);
    assert.equal(host.trays().length, mini + 1);
    await studio.close();
  });

  test('a reader that stops reading stops nothing', async () => {
    const studio = await openBridgePage(browser, host, 'studio');
    host.pauseOutput();
    try {
      // Far more than a pipe holds, were every change printed whole.
      for (let i = 0; i < 200; i += 1) {
        const tier = i % 2 ? 'mini' : 'large';
        // Unreferenced: the 200 limits, long after their answers, must not keep the file's process alive.
        const answered = await Promise.race([call(studio, 'set_tank_tier', { tier }), sleep(20000, 'stalled', { ref: false })]);
        assert.notEqual(answered, 'stalled', `switch ${i} was never answered`);
        assert.equal(answered.ok, true);
      }
    } finally {
      host.resumeOutput();
    }
    // The newest tray comes out once the reader reads again.
    const from = host.trays().length;
    await switchTo(studio, 'large');
    await host.trayWhere(checked('large'), 30000, from);
    await switchTo(studio, 'mini');
    await studio.close();
  });
});
