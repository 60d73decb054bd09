// Brush packs on the studio page through the whole stack: the program with
// its browser shell and fresh data folders, the real studio page in
// Chromium without WebGL 2. The two starter packs, the daily pack, the ink
// a save pays and the anonymous draw count sent to a fake site on
// 127.0.0.1, once per pack; a program without a site sends none.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, startHost } from '../support/harness.mjs';
import { drawScribble } from '../support/scribble.mjs';

const DRAW_FISH_KEY = 'marevo.m22.draw-fish.v1';

// The page without WebGL 2, noting every time it is asked for.
function withoutWebGL2() {
  window.webgl2Asked = 0;
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
    if (kind === 'webgl2') {
      window.webgl2Asked += 1;
      return null;
    }
    return getContext.call(this, kind, ...rest);
  };
}

// The maker's site as far as the draw count goes: every POST it is sent.
async function fakeSite() {
  const posts = [];
  const server = createServer((request, response) => {
    let body = '';
    request.on('data', (chunk) => (body += chunk));
    request.on('end', () => {
      if (request.method === 'POST') posts.push({ path: request.url, type: request.headers['content-type'], body: JSON.parse(body) });
      response.writeHead(204, { 'Access-Control-Allow-Origin': '*' });
      response.end();
    });
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return { posts, origin: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((done) => server.close(done)) };
}

let browser;

before(async () => {
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
});

// The studio window's page, with every request and page error noted.
async function openStudio(host) {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  page.problems = [];
  page.requests = [];
  page.on('pageerror', (error) => page.problems.push(error.message));
  page.on('request', (request) => page.requests.push(request.url()));
  await page.addInitScript(withoutWebGL2);
  await page.goto(host.urls.get('studio'));
  await page.waitForFunction(() => document.body.dataset.studioReady === 'true');
  return page;
}

const text = (page, selector) => page.locator(selector).textContent();
const vaultState = (page) => page.evaluate(() => window.native.invoke('vault_get_state', {}));

// Clicks the roll button and waits for the reveal; answers what it shows.
async function openPack(page) {
  await page.click('#draw-roll');
  await page.waitForFunction(() => document.getElementById('draw-reward').open);
  const shown = {
    tier: await text(page, '#draw-reward-tier'),
    line: await text(page, '#draw-reward-text'),
    name: await text(page, '#draw-reward-name'),
    bottle: await page.evaluate(() => [...document.getElementById('draw-reward-bottle').children].map((node) => node.localName)),
  };
  await page.click('#draw-reward-close');
  // The save button comes back once the board is no longer busy.
  await page.waitForFunction(() => !document.getElementById('draw-reward').open && !document.getElementById('draw-save').disabled);
  return shown;
}

describe('with a site for the draw count', () => {
  let site;
  let host;
  let page;

  before(async () => {
    site = await fakeSite();
    host = await startHost({ args: ['--dev-window=studio=panel.html'], windows: ['main', 'studio'], env: { MAREVO_TEST_SITE_ORIGIN: site.origin } });
    page = await openStudio(host);
  });

  after(async () => {
    await page?.close();
    await host?.stop();
    await site?.close();
  });

  test('the two starter packs give a tier-1 ink and then a tier-3 ink, each revealed in 2D', async () => {
    assert.equal(await text(page, '#draw-roll'), 'Open starter pack 1/2');
    assert.equal(await text(page, '#draw-typing'), 'Typing 0 / 300');
    assert.equal(await text(page, '#draw-pity'), 'Guaranteed in · T3: 10');
    const first = await openPack(page);
    assert.equal(first.tier, 'T1 · Micro-flake shimmer');
    assert.equal(first.line, 'New ink! +80,000 px');
    assert.deepEqual(first.bottle, ['svg']);
    assert.equal(await text(page, '#draw-roll'), 'Open starter pack 2/2');
    const second = await openPack(page);
    assert.match(second.tier, /^T3 · Breathing starlight$/);
    const view = await vaultState(page);
    assert.equal(view.starter_step, 2);
    assert.equal(view.unlocked_inks.length, 2);
    assert.equal(await page.locator('#draw-roll').textContent(), 'Open ink pack (0)');
    assert.equal(await page.locator('#draw-roll').isDisabled(), true);
  });

  test('the daily pack is claimed once and fills the roll button', async () => {
    assert.equal(await text(page, '#draw-daily'), 'Claim daily pack');
    await page.click('#draw-daily');
    await page.waitForFunction(() => document.getElementById('draw-daily').textContent === 'Daily pack claimed');
    assert.equal(await text(page, '#draw-info'), 'Daily pack claimed', 'the notice line tells of the claim');
    assert.equal(await page.locator('#draw-daily').isDisabled(), true);
    assert.equal(await text(page, '#draw-roll'), 'Open ink pack (1)');
    assert.equal(await page.locator('#draw-roll').isDisabled(), false);
  });

  test('one draw count per opened pack, none for the daily claim', async () => {
    const version = await page.evaluate(() => window.native.settings.version);
    assert.ok(version.length > 0);
    assert.equal(site.posts.length, 2);
    for (const post of site.posts) {
      assert.equal(post.path, '/api/metrics/draw');
      assert.equal(post.type, 'text/plain;charset=UTF-8');
      assert.match(post.body.s, /^[0-9a-f]{32}$/);
    }
    assert.equal(site.posts[0].body.s, site.posts[1].body.s);
    assert.deepEqual(
      site.posts.map(({ body }) => ({ ...body, s: undefined })),
      [
        { s: undefined, app: 'fish', v: version, kind: 'ink', rarity: 't1', total: 1, unlocked: 1 },
        { s: undefined, app: 'fish', v: version, kind: 'ink', rarity: 't3', total: 2, unlocked: 2 },
      ],
    );
  });

  test('a fish painted with the new ink lowers its bag by the pixels it took', async () => {
    const before = await vaultState(page);
    const ink = before.unlocked_inks.find((id) => id.startsWith('t1_'));
    assert.equal(before.brush_ink[ink], 80000);
    await page.click(`#draw-fx [data-ink="${ink}"]`);
    await drawScribble(page, { wave: false });
    await page.fill('#draw-name', 'Inky');
    await page.click('#draw-save');
    // The notice comes once the vault has taken the spend.
    await page.waitForFunction(() => document.getElementById('draw-info').textContent.includes('Inky'));
    const after = await vaultState(page);
    const fish = await page.evaluate((key) => JSON.parse(localStorage.getItem(key)).fish, DRAW_FISH_KEY);
    const used = fish.find((f) => f.name === 'Inky').inkStats.byInk[ink].pixels;
    // The vault is charged the pixels as drawn, fractions and all.
    assert.ok(!Number.isInteger(used), `a scribble leaves a fraction of a pixel: ${used}`);
    assert.equal(after.brush_ink[ink], before.brush_ink[ink] - used);
    assert.equal(after.ink_consumed[ink], used);
    // The bar shows what is left.
    const shown = await text(page, `#draw-fx [data-ink="${ink}"] .draw-ink-text`);
    assert.match(shown, new RegExp(`· ${Math.floor(after.brush_ink[ink])} px$`));
  });

  test('without WebGL 2 the bottles stay 2D, the 3D module is never fetched and no page error shows', async () => {
    assert.ok((await page.evaluate(() => window.webgl2Asked)) > 0, 'WebGL 2 was asked for');
    assert.equal(await page.evaluate(() => import('/fish-lab/draw-board.js').then((m) => m.loadBottle3D())), null);
    assert.equal(page.requests.filter((url) => url.includes('ink-bottles-3d')).length, 0);
    const bottles = await page.evaluate(() => document.querySelectorAll('#draw-fx .draw-ink svg.ink-bottle').length);
    assert.equal(bottles, await page.evaluate(() => document.querySelectorAll('#draw-fx .draw-ink').length));
    assert.equal(await page.evaluate(() => document.querySelectorAll('#draw-fx .draw-ink-thumb:not([hidden])').length), 0);
    assert.deepEqual(page.problems, []);
  });
});

describe('without a site', () => {
  let host;
  let page;

  before(async () => {
    host = await startHost({ args: ['--dev-window=studio=panel.html'], windows: ['main', 'studio'], env: { MAREVO_TEST_SITE_ORIGIN: undefined } });
    page = await openStudio(host);
  });

  after(async () => {
    await page?.close();
    await host?.stop();
  });

  test('an opened pack sends no draw count and counts nothing', async () => {
    assert.equal(await page.evaluate(() => window.native.settings.siteOrigin), '');
    const shown = await openPack(page);
    assert.match(shown.tier, /^T1 · /);
    assert.deepEqual(
      page.requests.filter((url) => url.includes('/api/metrics/')),
      [],
    );
    assert.equal(await page.evaluate(() => localStorage.getItem('marevo:draws-opened')), null);
    assert.deepEqual(page.problems, []);
  });
});
