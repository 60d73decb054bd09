// The cloud account and the drawing sync through the whole program: two
// programs in the browser shell, each with data folders of its own, share
// one test cloud with state (HTTPS with the run's CA, reached through the
// settings' loopback test origin). Each program's pages live in a browser
// context of their own, as they would on two machines. Signed in, the
// board takes its ink from the cloud's vault, and a drawing the ink service
// cannot take stays on the board until it saves. Then a program without a cloud,
// which never calls it.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { OTP_CODE, startAccountCloud } from '../support/account-cloud.mjs';
import { PAGE_TIMEOUT_MS, launchBrowser, startHost } from '../support/harness.mjs';
import { text } from '../../web/locale.js';
import { installVisibility } from '../support/page-visibility.mjs';
import { drawScribble } from '../support/scribble.mjs';
import { RENDERER_WRAPPER } from '../support/tank-probe.mjs';

const FISH_KEY = 'marevo.m22.draw-fish.v1';
const STUDIO_ARGS = ['--dev-window=studio=panel.html'];
const EMAIL = 'reef@example.test';
const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
const KOI = Object.freeze({ id: 'draw-e2e-koi', name: 'Koi', png: PNG, size: 'small', inTank: false, fx: {}, updatedAt: 1 });
const CONFLICT_TEXT = 'A creation changed on another device. The local copy was kept.';

const chip = (studio) => studio.locator('#cloud-auth-host .mr-cloud-status');
const chipIs = (studio, text) => studio.waitForFunction((want) => document.querySelector('#cloud-auth-host .mr-cloud-status')?.textContent === want, text);
const localFish = (page) => page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? '{"fish":[]}').fish, FISH_KEY);

// A program's studio (and, asked for, its tank with the renderer watched)
// in a context of its own; `writer` is a light page of the same origin
// that writes the page storage as another window's save does, so the
// studio hears of it as it would.
async function openProgram(browser, host, { tank = false } = {}) {
  const context = await browser.newContext({ viewport: { width: 1160, height: 760 } });
  context.setDefaultTimeout(PAGE_TIMEOUT_MS);
  await context.addInitScript(installVisibility);
  const errors = [];
  const page = async (label, url) => {
    const opened = await context.newPage();
    opened.on('pageerror', (error) => errors.push(`${label}: ${error.message}`));
    await opened.goto(url, { waitUntil: 'domcontentloaded' });
    return opened;
  };
  let tankPage = null;
  if (tank) {
    tankPage = await context.newPage();
    tankPage.on('pageerror', (error) => errors.push(`tank: ${error.message}`));
    await tankPage.route(/\/aquarium\.js(\?.*)?$/, (route) => {
      if (new URL(route.request().url()).searchParams.has('unwrapped')) return route.continue();
      return route.fulfill({ contentType: 'text/javascript; charset=utf-8', body: RENDERER_WRAPPER });
    });
    await tankPage.goto(host.urls.get('main'), { waitUntil: 'domcontentloaded' });
  }
  const studio = await page('studio', host.urls.get('studio'));
  await studio.waitForFunction(() => document.body.dataset.studioReady === 'true');
  const writer = await page('writer', host.pageUrl('main', '/dev/storage.html'));
  const writeFish = (fish) => writer.evaluate(([key, list]) => localStorage.setItem(key, JSON.stringify({ fish: list })), [FISH_KEY, fish]);
  return { context, studio, tank: tankPage, writer, writeFish, errors };
}

// The e-mail code flow of the panel, from the capsule to the closed dialog.
async function verifyEmail(studio, mode) {
  await openCloudDialog(studio);
  await studio.click(`#cloud-auth-host .mr-cloud-${mode}`);
  await studio.fill('#cloud-auth-host input[name="email"]', EMAIL);
  await studio.click('#cloud-auth-host .mr-cloud-button--primary');
  if (mode === 'login') {
    // A wrong code first: the cloud's answer has its own line.
    await studio.fill('#cloud-auth-host .mr-cloud-otp', '000000');
    await studio.click('#cloud-auth-host .mr-cloud-button--primary');
    const hint = studio.locator('#cloud-auth-host .mr-cloud-modal-hint');
    await hint.filter({ hasText: 'That code is wrong or has expired' }).waitFor();
  }
  await studio.fill('#cloud-auth-host .mr-cloud-otp', OTP_CODE);
  await studio.click('#cloud-auth-host .mr-cloud-button--primary');
}

// The studio's cloud dialog, opened from the capsule.
async function openCloudDialog(studio) {
  if (!(await studio.evaluate(() => document.getElementById('cloud-dialog').open))) await studio.click('#cloud-account');
}

const noticeIs = (studio, want) => studio.waitForFunction((line) => document.getElementById('draw-info')?.textContent === line, want);

// What the board holds: the drawing's pixels and its name.
const boardDrawing = (studio) =>
  studio.evaluate(() => ({ pixels: document.getElementById('draw-canvas').toDataURL(), name: document.getElementById('draw-name').value }));

// Draws a scribble in the ink `inkId` and saves it as `name`.
async function drawInInk(studio, inkId, name) {
  await studio.click(`#draw-fx .draw-ink[data-ink="${inkId}"]`);
  await studio.fill('#draw-name', name);
  await drawScribble(studio);
  await studio.click('#draw-save');
}

// The studio's cloud dialog stays open after the panel's own dialog closes.
async function closeCloudDialog(studio) {
  if (await studio.evaluate(() => document.getElementById('cloud-dialog').open)) await studio.click('#cloud-dialog-close');
}

describe('two programs on one cloud account', () => {
  const folder = mkdtempSync(join(tmpdir(), 'marevo-cloud-e2e-'));
  let cloud;
  let hosts = [];
  let browser;
  let one;
  let two;

  before(async () => {
    cloud = await startAccountCloud(folder);
    hosts = await Promise.all([1, 2].map(() => startHost({ args: STUDIO_ARGS, windows: ['main', 'studio'], env: cloud.env })));
    browser = await launchBrowser({ webgl: true });
    one = await openProgram(browser, hosts[0]);
    two = await openProgram(browser, hosts[1], { tank: true });
  });

  after(async () => {
    await one?.context.close();
    await two?.context.close();
    await browser?.close();
    await Promise.all(hosts.map((host) => host.stop()));
    await cloud?.close();
    rmSync(folder, { recursive: true, force: true });
  });

  test('each first studio load signs in anonymously to an account of its own', async () => {
    for (const program of [one, two]) await chipIs(program.studio, 'Anonymous cloud account');
    assert.equal(cloud.accounts.size, 2);
    const signIns = cloud.requests.filter((r) => r.method === 'POST' && r.target === '/v2/auth/anonymous');
    assert.equal(signIns.length, 2);
  });

  test('the e-mail code puts the address in the chip, and both programs end on its account', async () => {
    await verifyEmail(one.studio, 'bind');
    await chipIs(one.studio, EMAIL);
    await verifyEmail(two.studio, 'login');
    await chipIs(two.studio, EMAIL);
    assert.deepEqual(cloud.codesSent, [EMAIL, EMAIL]);
    assert.equal([...cloud.accounts.values()].filter((a) => a.email === EMAIL).length, 1);
  });

  test('a fish saved in program 1 shows in program 2 out of the tank, and swims once put in', async () => {
    await one.writeFish([KOI]);
    await cloud.waitFor(() => cloud.worksOf(EMAIL).get(KOI.id)?.name === 'Koi', 'the first upload');
    const upload = cloud.requests.find((r) => r.method === 'PUT' && r.target === `/v2/works/${KOI.id}`);
    assert.equal(upload.headers.find(([name]) => name.toLowerCase() === 'if-match')?.[1], '"none"');

    await closeCloudDialog(two.studio);
    await two.studio.click('#tab-tank');
    const row = two.studio.locator(`#tank-fish .tank-fish-row[data-id="${KOI.id}"]`);
    await row.waitFor();
    const [downloaded] = await localFish(two.studio);
    assert.equal(downloaded.name, 'Koi');
    assert.equal(downloaded.inTank, false, 'a new download waits in the studio');

    await row.locator('button[data-action="toggle"]').click();
    await two.tank.waitForFunction((id) => window.tankProbe?.shown.get(id)?.at ?? null, KOI.id);
    await two.tank.waitForFunction(() => window.tankProbe.handle.inspect().fish.count >= 1);
  });

  test('edited in both programs: the second to sync keeps its copy, says so, and can send it over the other', async () => {
    // Program 2 edits while offline, so its change waits; program 1's edit
    // reaches the cloud first.
    await two.context.setOffline(true);
    const [mine] = await localFish(two.writer);
    await two.writeFish([{ ...mine, name: 'Koi Blue', updatedAt: 2 }]);
    await one.writeFish([{ ...KOI, name: 'Koi Red', updatedAt: 3 }]);
    const works = cloud.worksOf(EMAIL);
    await cloud.waitFor(() => works.get(KOI.id)?.name === 'Koi Red', "program 1's edit");

    await two.context.setOffline(false);
    await two.studio.waitForFunction((text) => {
      const line = document.getElementById('cloud-sync');
      return !line.hidden && line.textContent === text;
    }, CONFLICT_TEXT);
    assert.equal((await localFish(two.studio))[0].name, 'Koi Blue');
    assert.equal((await localFish(one.studio))[0].name, 'Koi Red');
    assert.equal(works.get(KOI.id).name, 'Koi Red');

    // Keeping this copy sends it over the other device's.
    await openCloudDialog(two.studio);
    await two.studio.click('#cloud-keep-local');
    await cloud.waitFor(() => works.get(KOI.id)?.name === 'Koi Blue', "program 2's kept copy");
    await two.studio.waitForFunction(() => {
      const line = document.getElementById('cloud-sync');
      return line.textContent === 'Creations are up to date.' && document.getElementById('cloud-conflict').hidden;
    });
    assert.equal((await localFish(two.studio))[0].name, 'Koi Blue');
    await closeCloudDialog(two.studio);
  });

  test('signed in, the starter pack and the ink of a saved fish come from the cloud’s vault', async () => {
    const { studio } = one;
    await closeCloudDialog(studio);
    await studio.click('#tab-draw');
    const vault = () => cloud.inkOf(EMAIL);
    assert.equal(vault().starter_step, 0);
    await studio.waitForFunction(() => document.getElementById('draw-roll')?.textContent === 'Open starter pack 1/2');
    await studio.click('#draw-roll');
    await studio.waitForFunction(() => document.getElementById('draw-reward')?.open);
    assert.equal(vault().starter_step, 1);
    const [inkId] = vault().unlocked_inks;
    assert.equal(vault().brush_ink[inkId], 80000);
    await studio.click('#draw-reward-close');
    await studio.waitForFunction(() => document.getElementById('draw-roll')?.textContent === 'Open starter pack 2/2');

    await drawInInk(studio, inkId, 'Reef Ink');
    await noticeIs(studio, '“Reef Ink” is now swimming in the tank.');
    const record = (await localFish(studio)).find((fish) => fish.name === 'Reef Ink');
    assert.ok(record, 'the fish is stored');
    const spends = cloud.requests.filter((r) => r.method === 'POST' && r.target === '/v2/brush/spend');
    assert.equal(spends.length, 1);
    const { workId, spent } = JSON.parse(Buffer.from(spends[0].bodyBase64, 'base64').toString('utf8'));
    assert.equal(workId, record.id);
    assert.ok(spent[inkId] > 0, JSON.stringify(spent));
    assert.equal(vault().brush_ink[inkId], 80000 - spent[inkId]);
    assert.equal(vault().ink_consumed[inkId], spent[inkId]);
    await openCloudDialog(studio);
  });

  test('signed in, a drawing the ink service cannot take stays on the board, through a hide and show, until it saves', async () => {
    const { studio } = one;
    await closeCloudDialog(studio);
    const vault = () => cloud.inkOf(EMAIL);
    const [inkId] = vault().unlocked_inks;
    const held = vault().brush_ink[inkId];
    const consumed = vault().ink_consumed[inkId];
    const spends = () => cloud.requests.filter((r) => r.method === 'POST' && r.target === '/v2/brush/spend');
    const spendsBefore = spends().length;
    const empty = await boardDrawing(studio);

    // The spend's connection ends without an answer.
    cloud.route('POST /v2/brush/spend', { drop: true });
    await drawInInk(studio, inkId, 'Kept Ink');
    await noticeIs(studio, text('inkSaveKept', 'en'));
    assert.ok(spends().length > spendsBefore, 'the spend was tried');
    const drawn = await boardDrawing(studio);
    assert.equal(drawn.name, 'Kept Ink');
    assert.notEqual(drawn.pixels, empty.pixels, 'the drawing is on the board');
    assert.equal(
      (await localFish(studio)).find((fish) => fish.name === 'Kept Ink'),
      undefined,
      'nothing is stored unpaid',
    );
    assert.deepEqual([vault().brush_ink[inkId], vault().ink_consumed[inkId]], [held, consumed]);

    // The studio hidden by its × and shown again, as the tank's button
    // shows it (the page sees its visibility turn), keeps it.
    await studio.click('#studio-close');
    await studio.evaluate(() => window.setVisibility('hidden'));
    await studio.evaluate(() => window.native.invoke('toggle_studio', { selected: null, force: true }));
    await studio.evaluate(() => window.setVisibility('visible'));
    assert.deepEqual(await boardDrawing(studio), drawn);

    // The service is back: the same drawing saves, and its ink is taken once.
    cloud.route('POST /v2/brush/spend', undefined);
    const tried = spends().length;
    await studio.click('#draw-save');
    await noticeIs(studio, '“Kept Ink” is now swimming in the tank.');
    const record = (await localFish(studio)).find((fish) => fish.name === 'Kept Ink');
    assert.ok(record, 'the fish is stored');
    const paid = spends().slice(tried);
    assert.equal(paid.length, 1);
    const { workId, spent } = JSON.parse(Buffer.from(paid[0].bodyBase64, 'base64').toString('utf8'));
    assert.equal(workId, record.id);
    assert.ok(spent[inkId] > 0, JSON.stringify(spent));
    assert.equal(vault().brush_ink[inkId], held - spent[inkId]);
    assert.equal(vault().ink_consumed[inkId], consumed + spent[inkId]);
    await openCloudDialog(studio);
  });

  test('signing out shows the chip as not connected', async () => {
    await one.studio.click('#cloud-auth-host .mr-cloud-logout');
    await chipIs(one.studio, 'Not connected');
    assert.ok(cloud.requests.some((r) => r.method === 'POST' && r.target === '/v2/auth/logout'));
    assert.deepEqual([...one.errors, ...two.errors], []);
  });

  test('a program without a cloud is in local mode and never calls it', async () => {
    // The other two would go on syncing on their timers: only the new
    // program may be heard from here on.
    await Promise.all([one, two].map((program) => program.context.close()));
    await Promise.all(hosts.map((host) => host.stop()));
    [one, two, hosts] = [null, null, []];
    const before = cloud.requests.length;
    const host = await startHost({
      args: STUDIO_ARGS,
      windows: ['main', 'studio'],
      env: { MAREVO_TEST_CLOUD_ORIGIN: undefined, MAREVO_TEST_CLOUD_SNAPSHOT_KEY: undefined, MAREVO_TEST_CA_FILE: undefined },
    });
    let local;
    try {
      local = await openProgram(browser, host);
      await local.studio.waitForFunction(() => {
        const capsule = document.getElementById('cloud-account');
        return !capsule.hidden && capsule.textContent === 'Local mode';
      });
      assert.equal(await chip(local.studio).count(), 0, 'no account panel is mounted');
      assert.equal(cloud.requests.length, before);
    } finally {
      await local?.context.close();
      await host.stop();
    }
  });
});
