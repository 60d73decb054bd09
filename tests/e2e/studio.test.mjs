// The studio through the whole stack: the program with its browser shell,
// the tank page and the studio page in one Chromium context (one page
// storage, storage events between them, as the two web views share theirs).
// The tank's studio button opens the studio window; a fish drawn and saved
// there swims in the tank, with the relay and, when the relay refuses,
// through the storage event alone. Dragging a decor pin in
// the studio moves the piece in the tank while the pointer moves, and the
// release stores the new place.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, startHost } from '../support/harness.mjs';
import { drawScribble } from '../support/scribble.mjs';
import { RENDERER_WRAPPER, noteRecordWrites } from '../support/tank-probe.mjs';
import { buildDir } from '../support/build.mjs';

const shots = join(buildDir, 'screenshots', 'studio');
const DRAW_FISH_KEY = 'marevo.m22.draw-fish.v1';
const DECOR_KEY = 'marevo.m25.aquascape.v2';

let host;
let browser;
let context;
let tank;
let studio;

before(async () => {
  mkdirSync(shots, { recursive: true });
  host = await startHost();
  browser = await launchBrowser({ webgl: true });
  context = await browser.newContext({ viewport: { width: 360, height: 560 } });
  tank = await context.newPage();
  tank.setDefaultTimeout(300000);
  tank.messages = [];
  tank.on('pageerror', (error) => tank.messages.push(error.message));
  await tank.route(/\/aquarium\.js(\?.*)?$/, (route) => {
    if (new URL(route.request().url()).searchParams.has('unwrapped')) return route.continue();
    return route.fulfill({ contentType: 'text/javascript; charset=utf-8', body: RENDERER_WRAPPER });
  });
  await tank.goto(host.urls.get('main'), { waitUntil: 'domcontentloaded' });
  await tank.waitForFunction(() => window.tankProbe?.handle.inspect().frame > 1);
});

after(async () => {
  await context?.close();
  await browser?.close();
  await host?.stop();
});

async function openStudio() {
  await tank.click('#studio-toggle');
  const url = await host.windowUrl('studio');
  studio = await context.newPage();
  await studio.setViewportSize({ width: 1160, height: 760 });
  studio.setDefaultTimeout(300000);
  studio.messages = [];
  studio.on('pageerror', (error) => studio.messages.push(error.message));
  await studio.addInitScript(noteRecordWrites, DRAW_FISH_KEY);
  await studio.goto(url);
  await studio.waitForFunction(() => document.body.dataset.studioReady === 'true');
}

const storedFish = (page) => page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? '{"fish":[]}').fish, DRAW_FISH_KEY);

// Saves a fish named `name`; resolves with its record once the tank shows
// it. How soon is not this test's to judge: a busy two-core machine takes
// seconds to compile the new fish's programs in software.
async function saveAndWatch(name) {
  await studio.fill('#draw-name', name);
  await drawScribble(studio);
  const writesBefore = await studio.evaluate(() => window.recordWrites.length);
  await studio.click('#draw-save');
  await studio.waitForFunction((n) => window.recordWrites.length > n, writesBefore);
  const record = (await storedFish(studio)).find((fish) => fish.name === name);
  assert.ok(record, `a record named ${name}`);
  await tank.waitForFunction((id) => window.tankProbe.shown.get(id)?.at ?? null, record.id);
  return record;
}

describe('studio window', () => {
  test('the tank studio button opens the studio window', async () => {
    await openStudio();
    assert.equal(await studio.title(), 'Marevo · Studio');
    assert.ok(await studio.locator('#draw-canvas').isVisible());
  });

  test('a fish saved in the studio swims in the tank', async () => {
    const record = await saveAndWatch('Nemo');
    assert.match(record.id, /^draw-/);
    assert.equal(record.size, 'small');
    assert.equal(record.inTank, true);
    assert.equal((await storedFish(studio)).filter((fish) => fish.name === 'Nemo').length, 1);
    writeFileSync(join(shots, 'studio-saved.png'), await studio.screenshot({ scale: 'css', clip: { x: 0, y: 0, width: 580, height: 380 } }));
    assert.deepEqual([...tank.messages, ...studio.messages], []);
  });

  test('with the relay refused, the storage event alone brings the fish', async () => {
    // The studio's relay calls are answered as the host answers an unknown
    // topic, at the transport; every other command reaches the program.
    const refused = [];
    await studio.route('**/__native/invoke', (route) => {
      const message = JSON.parse(route.request().postData() ?? '{}');
      if (message.cmd !== 'studio_sync') return route.continue();
      refused.push(message.args);
      return route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: false, error: '未知状态主题' }) });
    });
    const record = await saveAndWatch('Dory');
    assert.ok(
      refused.some((args) => args.topic === 'draw'),
      JSON.stringify(refused),
    );
    assert.equal(record.inTank, true);
    await studio.unroute('**/__native/invoke');
  });

  test('dragging a decor pin previews the piece in the tank; the release stores it', async () => {
    await studio.click('#tab-decor');
    const pin = studio.locator('.decor-pin[data-decor-id="2"]');
    await pin.waitFor();
    const stage = await studio.locator('.decor-stage').boundingBox();
    const box = await pin.boundingBox();
    const from = [box.x + box.width / 2, box.y + box.height / 2];
    // 0.1 of the stage is 0.1 × 2.05 / 0.45 tank units.
    const offset = -0.1 * stage.width;
    const storedBefore = await studio.evaluate((key) => localStorage.getItem(key), DECOR_KEY);
    await studio.mouse.move(...from);
    await studio.mouse.down();
    for (let i = 1; i <= 8; i++) {
      await studio.mouse.move(from[0] + (offset * i) / 8, from[1], { steps: 2 });
      await studio.waitForTimeout(30);
    }
    // The tank's decor scene holds the piece, and the preview moves it.
    const moving = await tank
      .waitForFunction(() => {
        const report = window.tankProbe.handle.inspect();
        const drag = report.decor.drag;
        return drag?.id === 2 && drag.pose?.x < 0.7 && report.decorScene.objects.some((o) => o.id === 2) ? drag.pose : null;
      })
      .then((h) => h.jsonValue());
    assert.ok(Number.isFinite(moving.z), JSON.stringify(moving));
    assert.equal(await studio.evaluate((key) => localStorage.getItem(key), DECOR_KEY), storedBefore, 'nothing stored while dragging');
    await studio.mouse.up();

    await tank.waitForFunction(() => window.tankProbe.previews.at(-1)?.[1] === null);
    const stored = await studio.evaluate((key) => JSON.parse(localStorage.getItem(key)).items.find((item) => item.id === 2).pose, DECOR_KEY);
    const expected = 0.75 + (offset / stage.width) * (2.05 / 0.45);
    assert.ok(Math.abs(stored.x - expected) < 0.06, `stored x ${stored.x}, dragged to about ${expected}`);
    assert.equal(stored.z, 0);
    // The tank follows the stored layout.
    await tank.waitForFunction((x) => window.tankProbe.layouts.at(-1)?.find((item) => item.id === 2)?.pose.x === x, stored.x);
    const sent = await tank.evaluate(() => window.tankProbe.previews.filter(([id]) => id === 2).length);
    assert.ok(sent >= 3, `${sent} previews`);
    writeFileSync(join(shots, 'decor-dragged.png'), await studio.screenshot({ scale: 'css', clip: { x: 0, y: 0, width: 480, height: 400 } }));
    assert.deepEqual([...tank.messages, ...studio.messages], []);
  });
});
