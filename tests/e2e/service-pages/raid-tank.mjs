// The raid on the tank window, full stack: the program's browser shell
// pointed at a fake raid service, the real tank page in Chromium. The
// intruder badge, its drag catch and its text; the drag catch's geometry
// on a small fixture in a page of the program.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { startFakeService } from '../../support/fake-service.mjs';
import { openBridgePage } from '../../support/harness.mjs';

const HEARTBEAT = '/api/raid/heartbeat';
const BADGE = '#main-tank-intruder-cat';

let service;
let host;
let browser;

// Registers the tests on the program, service and browser `shared` holds
// once the file that runs them has started them.
export function raidTankTests(shared) {
  describe('the raid on the tank window', () => {
    before(() => ({ service, host, browser } = shared));

    beforeEach(() => {
      service.requests.length = 0;
      service.route('POST /api/raid/catch', () => ({ json: { ok: true } }));
    });

    // Heartbeat replies in turn, the last one repeated. A closing heartbeat of
    // a page closed before is answered apart and takes no turn.
    function answerHeartbeats(replies) {
      let turn = 0;
      service.route(`POST ${HEARTBEAT}`, (request) => ({ json: request.body?.closing ? { ok: true } : replies[Math.min(turn++, replies.length - 1)] }));
    }

    const heartbeats = () => service.to(HEARTBEAT).filter((r) => r.body?.closing === false);

    // The tank page on a clock of the test's, so the next heartbeat comes when
    // the test moves it on.
    async function openTank() {
      const page = await browser.newPage({ viewport: { width: 360, height: 560 } });
      const messages = [];
      page.on('pageerror', (error) => messages.push(error.message));
      page.errors = messages;
      await page.clock.install();
      await page.goto(host.pageUrl('main', '/index.html'), { waitUntil: 'domcontentloaded' });
      await page.waitForFunction(() => window.MarevoTank !== undefined);
      return page;
    }

    // The next heartbeat, 15 s on.
    async function nextHeartbeat(page) {
      const count = heartbeats().length;
      await page.clock.runFor(15000);
      await service.waitFor(() => heartbeats().length > count);
    }

    const waitStatus = (page, pattern) =>
      page.waitForFunction((source) => new RegExp(source).test(document.getElementById('hud-status')?.textContent ?? ''), pattern.source);

    // The listeners Chromium holds on the badge, by event type.
    async function badgeListeners(page) {
      const cdp = await page.context().newCDPSession(page);
      try {
        const { result } = await cdp.send('Runtime.evaluate', { expression: `document.querySelector('${BADGE}')` });
        const { listeners } = await cdp.send('DOMDebugger.getEventListeners', { objectId: result.objectId });
        const counts = {};
        for (const { type } of listeners) counts[type] = (counts[type] ?? 0) + 1;
        return counts;
      } finally {
        await cdp.detach();
      }
    }

    describe('the intruder badge on the tank page', () => {
      test('the same raid id keeps its one badge with one drag handler; a reply without a raid removes it', async () => {
        answerHeartbeats([
          { ok: true, incomingRaid: { raidId: 'r1', attackerName: 'Ann' } },
          { ok: true, incomingRaid: { raidId: 'r1', attackerName: 'Ann again' }, notices: [{ type: 'fish_returned', holderName: 'Cy', fishName: 'Koi' }] },
          { ok: true },
        ]);
        const page = await openTank();
        try {
          await page.waitForSelector(BADGE);
          const [first] = heartbeats();
          assert.match(first.body.userId, /^mr_/);
          await page.evaluate((selector) => {
            document.querySelector(selector).dataset.probe = 'first';
          }, BADGE);
          assert.deepEqual(await badgeListeners(page), { pointerdown: 1, pointermove: 1, pointerup: 1, pointercancel: 1 });
          const style = await page.$eval(BADGE, (el) => {
            const s = getComputedStyle(el);
            return [s.position, s.top, s.right, s.zIndex, s.borderTopColor, s.color, s.fontSize, s.fontWeight, s.touchAction, s.pointerEvents];
          });
          assert.deepEqual(style, ['fixed', '18px', '20px', '9999', 'rgb(255, 216, 89)', 'rgb(255, 244, 210)', '13px', '700', 'none', 'auto']);

          await nextHeartbeat(page);
          await waitStatus(page, /Cy/);
          assert.equal(await page.$$eval(BADGE, (els) => els.length), 1);
          assert.deepEqual(await page.$eval(BADGE, (el) => [el.dataset.probe, el.textContent]), ['first', "🐱 Ann's cat"]);
          assert.deepEqual(await badgeListeners(page), { pointerdown: 1, pointermove: 1, pointerup: 1, pointercancel: 1 });

          await nextHeartbeat(page);
          await page.waitForSelector(BADGE, { state: 'detached' });
          assert.deepEqual(page.errors, []);
        } finally {
          await page.close();
        }
      });

      test('an attacker name of markup shows as text and adds no element', async () => {
        const name = '<img src=x onerror="window.pwned=1">';
        answerHeartbeats([{ ok: true, incomingRaid: { raidId: 'r2', attackerName: name } }]);
        const page = await openTank();
        try {
          const images = await page.evaluate(() => document.querySelectorAll('img').length);
          await page.waitForSelector(BADGE);
          const seen = await page.$eval(BADGE, (el) => ({ text: el.textContent, children: el.children.length, title: el.title }));
          assert.equal(seen.text, `🐱 ${name}'s cat`);
          assert.equal(seen.children, 0);
          assert.ok(seen.title.startsWith(name), seen.title);
          assert.equal(await page.evaluate(() => document.querySelectorAll('img').length), images);
          assert.equal(await page.evaluate(() => window.pwned), undefined);
        } finally {
          await page.close();
        }
      });

      test('dragging the badge 64 px catches the cat: the badge goes, the service hears the catch, the status line tells', async () => {
        answerHeartbeats([{ ok: true, incomingRaid: { raidId: 'r3', attackerName: 'Ann' } }]);
        const page = await openTank();
        try {
          await page.waitForSelector(BADGE);
          const box = await page.locator(BADGE).boundingBox();
          const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
          await page.mouse.move(x, y);
          await page.mouse.down();
          await page.mouse.move(x - 40, y + 20, { steps: 4 });
          await page.mouse.move(x, y + 10, { steps: 2 });
          await page.mouse.up();
          assert.equal(await page.$$eval(BADGE, (els) => els.length), 1, 'a short drag snaps back');
          assert.equal(await page.$eval(BADGE, (el) => el.style.transform), '');
          await page.mouse.move(x, y);
          await page.mouse.down();
          await page.mouse.move(x - 64, y, { steps: 4 });
          await page.mouse.up();
          assert.equal(await page.$$eval(BADGE, (els) => els.length), 0, 'removed at once');
          const request = await service.waitFor((r) => r.path === '/api/raid/catch');
          const [heartbeat] = heartbeats();
          assert.deepEqual(request.body, { defenderId: heartbeat.body.userId, raidId: 'r3' });
          await waitStatus(page, /Ann/);
        } finally {
          await page.close();
        }
      });
    });

    describe('the service base within the page policy', () => {
      test('a raidApi outside the policy is refused by the page and reaches no server', async () => {
        const outsider = await startFakeService();
        outsider.route(`POST ${HEARTBEAT}`, () => ({ json: { ok: true, incomingRaid: { raidId: 'r9', attackerName: 'Eve' } } }));
        const page = await browser.newPage();
        try {
          const refused = page.waitForEvent('console', { predicate: (message) => /Refused to connect/.test(message.text()) });
          const url = new URL(host.pageUrl('main', '/index.html'));
          url.searchParams.set('raidApi', outsider.origin);
          await page.goto(url.href, { waitUntil: 'domcontentloaded' });
          await refused;
          assert.deepEqual(outsider.requests, []);
          assert.equal(await page.$$eval(BADGE, (els) => els.length), 0);
        } finally {
          await page.close();
          await outsider.close();
        }
      });
    });

    describe('the drag catch in Chromium', () => {
      let page;
      before(async () => {
        page = await openBridgePage(browser, host, 'main');
        await page.evaluate(async () => {
          const { attachIntruderDragCatch } = await import('/fish-raid-overlay.js');
          // A 200 × 200 tank at (40, 40) and a cat centred on (x, y).
          window.dragFixture = (x, y) => {
            document.body.replaceChildren();
            const tank = document.createElement('div');
            Object.assign(tank.style, { position: 'fixed', left: '40px', top: '40px', width: '200px', height: '200px' });
            const cat = document.createElement('div');
            Object.assign(cat.style, { position: 'fixed', left: `${x - 15}px`, top: `${y - 10}px`, width: '30px', height: '20px' });
            document.body.append(tank, cat);
            const state = { caught: 0, cat };
            attachIntruderDragCatch({ catEl: cat, tankEl: tank, raid: { raidId: 'r1' }, lang: 'en', onCaught: () => (state.caught += 1) });
            window.dragState = state;
          };
        });
      });
      after(() => page?.close());

      async function dragFrom([x, y], [toX, toY]) {
        await page.evaluate(([a, b]) => window.dragFixture(a, b), [x, y]);
        await page.mouse.move(x, y);
        await page.mouse.down();
        await page.mouse.move(toX, toY, { steps: 5 });
        const during = await page.evaluate(() => ({
          transform: window.dragState.cat.style.transform,
          ready: window.dragState.cat.classList.contains('raid-cat-ready'),
        }));
        await page.mouse.up();
        const afterRelease = await page.evaluate(() => ({
          caught: window.dragState.caught,
          vanished: window.dragState.cat.classList.contains('raid-cat-vanish'),
          transform: window.dragState.cat.style.transform,
        }));
        return { during, after: afterRelease };
      }

      test('a release 24 px outside after a short drag snaps back; 25 px catches; a 64 px drag catches anywhere', async () => {
        const cases = [
          // what, from, to, caught
          ['24 px right of the tank, 34 px of drag', [230, 100], [264, 100], false],
          ['25 px right of the tank, 35 px of drag', [230, 100], [265, 100], true],
          ['24 px below, 34 px of drag', [120, 230], [120, 264], false],
          ['25 px below', [120, 230], [120, 265], true],
          ['63 px inside', [60, 100], [123, 100], false],
          ['64 px inside', [60, 100], [124, 100], true],
        ];
        for (const [what, from, to, caught] of cases) {
          const seen = await dragFrom(from, to);
          assert.equal(seen.during.ready, caught, `${what}: ready while held`);
          assert.equal(seen.after.caught, caught ? 1 : 0, what);
          assert.equal(seen.after.vanished, caught, what);
          if (!caught) assert.equal(seen.after.transform, '', `${what}: snapped back`);
        }
      });

      test('the tilt follows the sideways drag at 0.12° a pixel and stops at ±18°', async () => {
        const cases = [
          // to x offset, degrees
          [50, 6],
          [150, 18],
          [180, 18],
          [-180, -18],
        ];
        for (const [dx, degrees] of cases) {
          const seen = await dragFrom([200, 140], [200 + dx, 140]);
          const tilt = Number(/rotate\((-?[\d.]+)deg\)/.exec(seen.during.transform)?.[1]);
          assert.ok(Math.abs(tilt - degrees) < 1e-6, `${dx}: ${seen.during.transform}`);
        }
      });
    });
  });
}
