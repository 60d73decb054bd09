// The raids and the world pool through the real program, both windows in
// one browser context (so they share page storage as the program's windows
// do), against a stand-in for the maker's service reached through the
// settings' loopback test origin: the heartbeats, the intruder cat, the
// cat's away record in the sync folder, pool likes turned into typing
// progress; then a program without a service: the trial raid and a bind
// that never leaves the machine.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { raidCopy } from '../../web/fish-raid-client.js';
import { installVisibility } from '../support/page-visibility.mjs';
import { startServiceHost } from '../support/service-host.mjs';

const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
const DRAWN = JSON.stringify({ fish: [{ id: 'draw-koi', name: 'Koi', png: PNG, size: 'small', inTank: true, fx: {} }] });
const STUDIO_ARGS = ['--dev-window=studio=panel.html'];

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// Resolves once `read` answers something `match` accepts.
async function until(read, match, what, timeoutMs = 60000) {
  const end = Date.now() + timeoutMs;
  let last;
  for (;;) {
    last = read();
    if (match(last)) return last;
    if (Date.now() > end) throw new Error(`${what}: last ${JSON.stringify(last)}`);
    await sleep(100);
  }
}

const awayRecord = (host) => {
  const file = join(host.home, 'roaming', 'Brambel', 'sync', 'cat-away.json');
  return existsSync(file) ? JSON.parse(readFileSync(file, 'utf8')) : null;
};

// Both windows' pages in one context, the drawn koi in the tank.
async function openWindows(browser, host) {
  const context = await browser.newContext({ viewport: { width: 1160, height: 760 } });
  await context.addInitScript(installVisibility);
  await context.addInitScript((drawn) => {
    if (localStorage.getItem('marevo.m22.draw-fish.v1') === null) localStorage.setItem('marevo.m22.draw-fish.v1', drawn);
  }, DRAWN);
  const problems = [];
  const open = async (label) => {
    const page = await context.newPage();
    page.on('pageerror', (error) => problems.push(`${label}: ${error.message}`));
    await page.goto(host.urls.get(label), { waitUntil: 'domcontentloaded' });
    return page;
  };
  const tank = await open('main');
  const studio = await open('studio');
  await studio.waitForFunction(() => document.body.dataset.studioReady === 'true');
  return { context, tank, studio, problems };
}

describe('with the service', () => {
  let stack;
  let service;
  let host;
  let windows;
  let reply = () => ({ ok: true });

  before(async () => {
    stack = await startServiceHost({ args: STUDIO_ARGS, windows: ['main', 'studio'] });
    ({ service, host } = stack);
    service.route('POST /api/raid/heartbeat', () => ({ json: reply() }));
    service.route('GET /api/raid/friends', () => ({ json: { ok: true, friends: [] } }));
    service.route('POST /api/raid/catch', () => ({ json: { ok: true } }));
    windows = await openWindows(stack.browser, host);
  });

  after(async () => {
    await windows?.context.close();
    await stack?.stop();
  });

  const heartbeats = () => service.to('/api/raid/heartbeat').filter((r) => r.body?.closing === false);
  // The studio sends its drawn fish with the way they face; the tank without.
  const fromStudio = (r) => r.body.tankFish?.[0]?.payload?.head !== undefined;

  test('both windows keep one user online with one identity', async () => {
    const studio = await service.waitFor((r) => r.path === '/api/raid/heartbeat' && r.body?.closing === false && fromStudio(r));
    const tank = await service.waitFor((r) => r.path === '/api/raid/heartbeat' && r.body?.closing === false && !fromStudio(r));
    assert.match(studio.body.userId, /^mr_[0-9a-z]+_[0-9a-z]{6}$/);
    assert.deepEqual([tank.body.userId, tank.body.code], [studio.body.userId, studio.body.code]);
    assert.deepEqual(tank.body.tankFish, [{ fishId: 'draw-koi', name: 'Koi', inkTier: 0, payload: { body: 'small' } }]);
  });

  test('an intruder shows on the tank and is caught by dragging it off', async () => {
    const userId = heartbeats()[0].body.userId;
    reply = () => ({ ok: true, incomingRaid: { raidId: 'raid-in-1', attackerName: '<img src=x onerror=alert(1)>' } });
    await windows.tank.reload({ waitUntil: 'domcontentloaded' });
    const badge = windows.tank.locator('#main-tank-intruder-cat');
    await badge.waitFor();
    assert.equal(await badge.textContent(), "🐱 <img src=x onerror=alert(1)>'s cat");
    assert.equal(await windows.tank.locator('#main-tank-intruder-cat img').count(), 0);
    const box = await badge.boundingBox();
    const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
    await windows.tank.mouse.move(x, y);
    await windows.tank.mouse.down();
    await windows.tank.mouse.move(x - 40, y + 40, { steps: 4 });
    await windows.tank.mouse.move(x - 80, y + 80, { steps: 4 });
    await windows.tank.mouse.up();
    const caught = await service.waitFor((r) => r.path === '/api/raid/catch');
    assert.deepEqual(caught.body, { defenderId: userId, raidId: 'raid-in-1' });
    await badge.waitFor({ state: 'detached' });
    reply = () => ({ ok: true });
  });

  test('an outgoing raid sends the cat away; its outcome brings it back with the text', async () => {
    const startedAt = Date.now();
    reply = () => ({ ok: true, outgoingRaid: { raidId: 'raid-out-1', defenderName: '小红', startedAt, endsAt: startedAt + 900000 } });
    await windows.tank.reload({ waitUntil: 'domcontentloaded' });
    const away = await until(
      () => awayRecord(host),
      (r) => r?.active === true,
      'the cat never left',
    );
    assert.deepEqual(away, { v: 1, active: true, raidId: 'raid-out-1', targetName: '小红', startedAt, endsAt: startedAt + 900000 });
    reply = () => ({ ok: true, notices: [{ type: 'raid_succeeded', defenderName: '小红', fishName: '金鱼' }] });
    await windows.tank.reload({ waitUntil: 'domcontentloaded' });
    const lang = await windows.tank.evaluate(() => document.documentElement.lang);
    const back = await until(
      () => awayRecord(host),
      (r) => r?.active === false,
      'the cat never came back',
    );
    assert.equal(back.lastReport, raidCopy(lang).succeededAttacker('小红', '金鱼'));
    reply = () => ({ ok: true });
  });

  test('likes on a fish sent to the pool are credited to the vault as typing keys, with a toast', async () => {
    const { studio } = windows;
    service.route('POST /api/pool/submit', () => ({ json: { ok: true, id: 'pool-koi' } }));
    const vault = () => studio.evaluate(() => window.native.invoke('vault_get_state', {}));
    const before = await vault();
    const button = studio.locator('#draw-list [data-id="draw-koi"] button[data-action="pool"]');
    await button.click();
    const sent = await service.waitFor((r) => r.path === '/api/pool/submit');
    assert.equal(sent.body.name, 'Koi');
    await studio.waitForFunction(() => JSON.parse(localStorage.getItem('marevo:pool-submitted') ?? '[]')[0]?.id === 'pool-koi');
    // Two likes; coming back into view with no good check yet checks at once.
    service.route('GET /api/pool/list', () => ({ json: { fish: [{ id: 'pool-koi', likes: 2, name: 'Koi' }] } }));
    await studio.evaluate(() => {
      window.setVisibility('hidden');
      window.setVisibility('visible');
    });
    // The raid's toast of the test before may still be showing: wait for
    // the likes' own line.
    const toast = studio.locator('#studio-toast');
    await toast.waitFor({ state: 'visible' });
    await studio.waitForFunction(() => /\+300\b/.test(document.getElementById('studio-toast')?.textContent ?? ''));
    assert.match(await toast.textContent(), /\+300\b/);
    // 300 keys are exactly the first typed pack of a new vault.
    const after = await vault();
    assert.equal(before.typing_progress, 0);
    assert.deepEqual([after.brush_packs - before.brush_packs, after.typing_progress], [1, 0]);
  });
});

describe('without a service, in Chinese', () => {
  let stack;
  let windows;

  before(async () => {
    // The fake runs, but the program is not told of it.
    stack = await startServiceHost({
      args: STUDIO_ARGS,
      windows: ['main', 'studio'],
      env: { MAREVO_TEST_SERVICE_ORIGIN: undefined, LANGUAGE: undefined, LC_ALL: undefined, LC_MESSAGES: undefined, LANG: 'zh_CN.UTF-8' },
    });
    windows = await openWindows(stack.browser, stack.host);
  });

  after(async () => {
    await windows?.context.close();
    await stack?.stop();
  });

  test('the trial raid sends the real cat away for five seconds and brings it back with a fish', async () => {
    const { studio } = windows;
    await studio.locator('#tab-raid').click();
    await studio.locator('[data-raid="trial"] summary').click();
    await studio.getByRole('button', { name: /5 秒速通派猫/ }).click();
    const away = await until(
      () => awayRecord(stack.host),
      (r) => r?.active === true,
      'the cat never left',
    );
    assert.equal(away.targetName, '小明');
    assert.equal(away.endsAt - away.startedAt, 5000);
    const back = await until(
      () => awayRecord(stack.host),
      (r) => r?.active === false,
      'the cat never came back',
      30000,
    );
    assert.equal(back.lastReport, '偷鱼成功！小猫从 小明 家顺回了「小明的呆头锦鲤」（首日高亮展示）');
  });

  test('nothing goes out, and binding a friend says the service cannot be reached', async () => {
    const { studio } = windows;
    await studio.locator('#tab-raid').click();
    await studio.locator('[data-raid="code-field"]').fill('abcd2345');
    await studio.getByRole('button', { name: '绑定好友' }).click();
    await studio.getByText('暂时连不上偷鱼服务器，请稍后再试').waitFor();
    assert.deepEqual(stack.service.requests, []);
    assert.deepEqual(windows.problems, []);
  });
});
