// A new user's first start through the whole stack: the program with its
// browser shell and fresh data folders, the tank page and the studio page
// in one Chromium context. The guide walks from drawing a fish to the decor
// and the launch-at-login choice, which the host stores; after a restart
// the guide stays away. Skipping tells the host no choice. The world pool
// button reaches the user's browser only for the service's own pool page.
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { PAGE_TIMEOUT_MS, launchBrowser, startHost } from '../support/harness.mjs';
import { drawScribble } from '../support/scribble.mjs';
import { RENDERER_WRAPPER, noteRecordWrites } from '../support/tank-probe.mjs';

const DRAW_FISH_KEY = 'marevo.m22.draw-fish.v1';

// Data folders that outlive one program start.
function dataFolders(root) {
  return { LOCALAPPDATA: join(root, 'local'), APPDATA: join(root, 'roaming'), TEMP: join(root, 'tmp') };
}

// Every file named `name` under `folder`.
function findFiles(folder, name) {
  if (!existsSync(folder)) return [];
  return readdirSync(folder, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile() && entry.name === name)
    .map((entry) => join(entry.parentPath ?? entry.path, entry.name));
}

// A stand-in for xdg-open first on PATH: it writes its arguments, one a line.
function fakeOpener(folder) {
  const record = join(folder, 'opened.txt');
  const script = join(folder, 'xdg-open');
  writeFileSync(script, `#!/bin/sh\nfor a in "$@"; do printf '%s\\n' "$a"; done > "${record}.part" && mv "${record}.part" "${record}"\n`);
  chmodSync(script, 0o755);
  return record;
}

let browser;
const scratch = [];

before(async () => {
  browser = await launchBrowser({ webgl: true });
});

after(async () => {
  await browser?.close();
  for (const folder of scratch) rmSync(folder, { recursive: true, force: true });
});

function scratchFolder(prefix) {
  const folder = mkdtempSync(join(tmpdir(), prefix));
  scratch.push(folder);
  return folder;
}

// Opens the studio window's page (and, with `tankProbe`, the tank page
// with its renderer watched) in one context, noting every command the
// studio sends.
async function openPages(host, { tankProbe = false, viewport = { width: 1160, height: 760 } } = {}) {
  const context = await browser.newContext({ viewport });
  // Software WebGL on two cores takes its time: every wait has the suites' limit.
  context.setDefaultTimeout(PAGE_TIMEOUT_MS);
  const errors = [];
  let tank = null;
  if (tankProbe) {
    tank = await context.newPage();
    tank.on('pageerror', (error) => errors.push(`tank: ${error.message}`));
    await tank.route(/\/aquarium\.js(\?.*)?$/, (route) => {
      if (new URL(route.request().url()).searchParams.has('unwrapped')) return route.continue();
      return route.fulfill({ contentType: 'text/javascript; charset=utf-8', body: RENDERER_WRAPPER });
    });
    await tank.goto(host.urls.get('main'), { waitUntil: 'domcontentloaded' });
    await tank.waitForFunction(() => window.tankProbe?.handle.inspect().frame > 1, null, { timeout: 300000 });
  }
  const studio = await context.newPage();
  studio.on('pageerror', (error) => errors.push(`studio: ${error.message}`));
  await studio.addInitScript(noteRecordWrites, DRAW_FISH_KEY);
  const sent = [];
  await studio.route('**/__native/invoke', (route) => {
    sent.push(JSON.parse(route.request().postData() ?? '{}'));
    return route.continue();
  });
  await studio.goto(host.urls.get('studio'));
  await studio.waitForFunction(() => document.body.dataset.studioReady === 'true', null, { timeout: 300000 });
  return { context, tank, studio, errors, sent };
}

// Starts the program with the studio window open from the start.
const startStudioHost = (env) => startHost({ args: ['--dev-window=studio=panel.html'], windows: ['main', 'studio'], env });

const bannerStep = (studio) =>
  studio.evaluate(() => (document.getElementById('onboarding-banner')?.hidden === false ? document.getElementById('onboarding-step')?.textContent : null));

const invokeIn = (page, name, args = {}) => page.evaluate(([n, a]) => window.native.invoke(n, a), [name, args]);

// Clicks the roll button, waits for the reveal and closes it.
async function openStarterPack(studio) {
  await studio.click('#draw-roll');
  await studio.waitForFunction(() => document.getElementById('draw-reward').open);
  await studio.click('#draw-reward-close');
  await studio.waitForFunction(() => !document.getElementById('draw-reward').open && !document.getElementById('draw-save').disabled);
}

describe('first start', () => {
  const root = scratchFolder('marevo-first-run-');
  const folders = dataFolders(root);
  let host;
  let pages;

  after(async () => {
    await pages?.context.close();
    await host?.stop();
  });

  test('the guide takes a new user from a saved fish to the decor and the launch choice', async () => {
    host = await startStudioHost(folders);
    pages = await openPages(host, { tankProbe: true });
    const { studio, tank } = pages;
    await studio.waitForFunction(() => document.getElementById('onboarding-step')?.textContent === '1 / 3');
    assert.equal(await bannerStep(studio), '1 / 3');

    await studio.fill('#draw-name', 'Nemo');
    await drawScribble(studio);
    await studio.click('#draw-save');
    await studio.waitForFunction(() => document.getElementById('onboarding-step')?.textContent === '2 / 3');
    const record = await studio
      .waitForFunction((key) => JSON.parse(localStorage.getItem(key) ?? '{"fish":[]}').fish.find((f) => f.name === 'Nemo') ?? null, DRAW_FISH_KEY)
      .then((h) => h.jsonValue());
    assert.equal(record.inTank, true);
    // The tank picks the saved fish up from the shared page storage, on a
    // busy machine well after a second.
    await tank.waitForFunction((id) => window.tankProbe.shown.get(id)?.at ?? null, record.id);
    // The rest of the guide is the studio's: the tank stops drawing, which
    // on a small machine would only slow the studio down.
    await tank.close();

    await studio.click('#onboarding-action');
    await studio.waitForFunction(() => document.getElementById('onboarding-step')?.textContent === '3 / 3');
    assert.equal(await studio.evaluate(() => document.getElementById('decor-section').hidden), false);
    await studio.waitForFunction(() => document.getElementById('onboarding-launch-row')?.hidden === false);
    assert.equal(await studio.isChecked('#onboarding-launch'), true);

    await studio.click('#onboarding-action');
    await studio.waitForFunction(() => document.getElementById('onboarding-banner').hidden === true);
    const finish = pages.sent.filter((m) => m.cmd === 'finish_onboarding').map((m) => m.args);
    assert.deepEqual(finish, [{ autostart: true }]);
    assert.ok(existsSync(join(folders.APPDATA, 'autostart', 'Marevo.desktop')), 'the launch entry is written');
    const prefs = findFiles(folders.LOCALAPPDATA, 'autostart.json');
    assert.equal(prefs.length, 1);
    assert.deepEqual(JSON.parse(readFileSync(prefs[0], 'utf8')), { enabled: true });
    assert.deepEqual(pages.errors, []);
  });

  test('after a restart the guide stays away and the vault says it is done', async () => {
    await pages.context.close();
    pages = null;
    await host.stop();
    host = await startStudioHost(folders);
    pages = await openPages(host);
    const { studio } = pages;
    assert.equal((await invokeIn(studio, 'vault_get_state')).onboarding_done, true);
    assert.equal(await bannerStep(studio), null);
  });

  test('without a service origin the world pool button is disabled and nothing is asked', async () => {
    const { studio } = pages;
    assert.equal(await studio.isDisabled('#studio-pool'), true);
    await studio.click('#studio-pool', { force: true });
    assert.deepEqual(
      pages.sent.filter((m) => m.cmd === 'open_external_url'),
      [],
    );
  });

  test('the info line counts the drawn fish in the tank against the tier: 10, then 25 in the large tank', async () => {
    const { studio } = pages;
    await studio.waitForFunction(() => /\b0\/10\b/.test(document.getElementById('info-count')?.textContent ?? ''));
    await invokeIn(studio, 'set_tank_tier', { tier: 'large' });
    await studio.waitForFunction(() => /\b0\/25\b/.test(document.getElementById('info-count')?.textContent ?? ''));
    await invokeIn(studio, 'set_tank_tier', { tier: 'mini' });
    await studio.waitForFunction(() => /\b0\/10\b/.test(document.getElementById('info-count')?.textContent ?? ''));
  });

  test('after the two starter packs the gallery has collected two inks', async () => {
    const { studio } = pages;
    await openStarterPack(studio);
    await openStarterPack(studio);
    await studio.click('#tab-gallery');
    await studio.waitForFunction(() => /\b2\/39\b/.test(document.getElementById('gallery-collected')?.textContent ?? ''));
    assert.deepEqual(pages.errors, []);
  });
});

describe('skipping, and the world pool with a service', () => {
  const opener = scratchFolder('marevo-opener-');
  const record = fakeOpener(opener);
  // Nothing listens there: the page only has to reach the user's browser.
  const origin = 'http://127.0.0.1:47311';
  let host;
  let pages;

  before(async () => {
    host = await startStudioHost({ MAREVO_TEST_SERVICE_ORIGIN: origin, PATH: `${opener}:${process.env.PATH}` });
    pages = await openPages(host);
  });

  after(async () => {
    await pages?.context.close();
    await host?.stop();
  });

  test('skipping at the first step tells the host no choice and writes no launch entry', async () => {
    const { studio } = pages;
    await studio.waitForFunction(() => document.getElementById('onboarding-step')?.textContent === '1 / 3');
    await studio.click('#onboarding-skip');
    await studio.waitForFunction(() => document.getElementById('onboarding-banner').hidden === true);
    assert.deepEqual(
      pages.sent.filter((m) => m.cmd === 'finish_onboarding').map((m) => m.args),
      [{ autostart: null }],
    );
    assert.equal((await invokeIn(studio, 'vault_get_state')).onboarding_done, true);
    assert.equal(existsSync(join(host.home, 'roaming', 'autostart', 'Marevo.desktop')), false);
    assert.deepEqual(findFiles(join(host.home, 'local'), 'autostart.json'), []);
  });

  test("the world pool button hands the service's pool page, and only it, to the user's browser", async () => {
    const { studio } = pages;
    assert.equal(await studio.isDisabled('#studio-pool'), false);
    await studio.click('#studio-pool');
    const deadline = Date.now() + 20000;
    while (!existsSync(record) && Date.now() < deadline) await new Promise((done) => setTimeout(done, 50));
    assert.equal(readFileSync(record, 'utf8'), `${origin}/pool/\n`);
    assert.deepEqual(pages.errors, []);
  });
});
