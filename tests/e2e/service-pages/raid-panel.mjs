// The studio's raid tab in headless Chromium: the studio page served by
// the program's browser shell, a stand-in host for its commands, and the
// fake raid service on 127.0.0.1 (the program is started with it as its
// test service origin, so the page's policy lets the page reach it).
import assert from 'node:assert/strict';
import { before, beforeEach, describe, test } from 'node:test';
import { installFakeHost } from '../../support/fake-host.mjs';

import { studioHostRules } from '../../support/studio-host-rules.mjs';

const HEARTBEAT = '/api/raid/heartbeat';
const EVIL = '<img src=x onerror="window.pwned=1">';
// The clock of pages whose timers the test moves: installed at START,
// stopped at PAUSED once the page has loaded.
const START = new Date('2026-03-01T08:00:00Z');
const PAUSED = new Date('2026-03-01T08:10:00Z');
const CAT_PROFILE = Object.freeze({ v: 1, ts: 0, pid: 4242, name: 'Brambel', skinId: '', accessories: [] });
const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

let service;
let host;
let browser;
let pages = 0;

// What the service answers now; each test starts from a quiet service.
let sync;
let friends;
const syncReply = (patch = {}) => ({
  ok: true,
  catOnline: false,
  canDispatchToday: true,
  incomingRaid: null,
  outgoingRaid: null,
  heldTrophies: [],
  missingFish: [],
  notices: [],
  ...patch,
});

// Registers the tests on the program, service and browser `shared` holds
// once the file that runs them has started them.
export function raidPanelTests(shared) {
  describe('the raid tab of the studio', () => {
    before(() => ({ service, host, browser } = shared));

    beforeEach(() => {
      sync = syncReply();
      friends = [];
      service.route(`POST ${HEARTBEAT}`, () => ({ json: sync }));
      service.route('GET /api/raid/friends', () => ({ json: { ok: true, friends } }));
    });

    // Opens the studio page as user `userId` (a fresh one unless given) and
    // shows the raid tab. `service: false` leaves the host's settings without
    // a service origin; `clock` gives the page a clock the test moves.
    async function openRaidTab({ rules = {}, storage = {}, service: withService = true, clock = false } = {}) {
      pages += 1;
      const userId = `mr_test_${pages}`;
      const identity = JSON.stringify({ userId, code: 'K7M2P9QX', displayName: '鱼缸主人' });
      const page = await browser.newPage({ viewport: { width: 1160, height: 900 } });
      const messages = [];
      page.on('pageerror', (error) => messages.push(error.message));
      page.pageErrors = messages;
      if (clock) await page.clock.install({ time: START });
      await page.addInitScript(installFakeHost, {
        rules: {
          ...studioHostRules('zh-CN'),
          raid_cat_profile: { value: null },
          raid_set_cat_away: { value: null },
          raid_clear_cat_away: { value: null },
          ...rules,
        },
        storage: { 'marevo:raid-identity': identity, ...storage },
        settings: withService ? { serviceOrigin: service.origin } : null,
      });
      await page.goto(host.pageUrl('main', '/panel.html'));
      await page.waitForFunction(() => document.body.dataset.studioReady === 'true');
      if (clock) await page.clock.pauseAt(PAUSED);
      await page.click('#tab-raid');
      await page.waitForSelector('#raid-panel [data-raid="cat-pill"]');
      page.userId = userId;
      return page;
    }

    const calls = (page, name) => page.evaluate((n) => window.fakeHost.named(n).map((c) => c.args), name);
    const panelText = (page, selector) => page.textContent(`#raid-panel ${selector}`);
    const bannerIs = (page, text) => page.waitForFunction((t) => document.querySelector('#raid-panel .raid-banner')?.textContent === t, text);
    const pillIs = (page, text) => page.waitForFunction((t) => document.querySelector('#raid-panel [data-raid="cat-pill"]')?.textContent === t, text);
    // The service's requests that came from the page's user: each call names
    // the user under its own key.
    const USER_KEYS = ['userId', 'holderId', 'defenderId', 'attackerId'];
    const fromUser = (page, path) => (r) => r.path === path && (USER_KEYS.some((key) => r.body?.[key] === page.userId) || r.query?.userId === page.userId);
    const requestsOf = (page, path) => service.requests.filter(fromUser(page, path));

    // Asks the tab to refresh (a heartbeat, then the friend list) and waits
    // until `drawn` holds in the page.
    async function refreshed(page, drawn, arg) {
      await page.click('#raid-panel [data-act="refresh"]');
      await page.waitForFunction(drawn, arg);
    }

    describe('the tab in the studio', () => {
      test('showing the tab refreshes it with the drawn fish in the tank; the first pagehide sends a closing heartbeat', async () => {
        const fish = [
          { id: 'draw-nemo', name: 'Nemo', png: PNG, size: 'small', inTank: true },
          { id: 'draw-gill', name: 'Gill', png: PNG, size: 'small', inTank: false },
        ];
        const page = await openRaidTab({ storage: { 'marevo.m22.draw-fish.v1': JSON.stringify({ fish }) } });
        try {
          const shown = await page.$$eval('#draw-board, #decor-section, #tank-section, #water-section, #gallery-section, #raid-panel', (all) =>
            all.filter((s) => !s.hidden).map((s) => s.id),
          );
          assert.deepEqual(shown, ['raid-panel']);
          const before = requestsOf(page, HEARTBEAT).length;
          await page.click('#tab-draw');
          await page.click('#tab-raid');
          await service.waitFor((r) => fromUser(page, HEARTBEAT)(r) && requestsOf(page, HEARTBEAT).indexOf(r) >= before);
          const beat = requestsOf(page, HEARTBEAT).at(-1);
          assert.deepEqual(beat.body.tankFish, [{ fishId: 'draw-nemo', name: 'Nemo', inkTier: 0, payload: { body: 'small', head: 'right' } }]);
          assert.equal(beat.body.code, 'K7M2P9QX');
          assert.equal(await panelText(page, 'h2'), '🐾 好友派猫偷鱼');
          assert.equal(await panelText(page, '[data-act="copy-code"]'), '我的码：K7M2P9QX 📋');
          assert.deepEqual(page.pageErrors, []);
        } finally {
          await page.close({ runBeforeUnload: true });
        }
        const closing = await service.waitFor((r) => fromUser(page, HEARTBEAT)(r) && r.body.closing === true);
        assert.deepEqual([closing.body.catOnline, closing.body.catProfile, closing.body.tankFish], [false, null, null]);
      });
    });

    describe('what the service says', () => {
      test('names, codes and counts from outside show as text and add no element', async () => {
        const page = await openRaidTab({ storage: { 'marevo:raid-identity': JSON.stringify({ userId: 'mr_evil', code: '<u>K7</u>', displayName: EVIL }) } });
        page.userId = 'mr_evil';
        try {
          sync = syncReply({
            incomingRaid: { raidId: 'in-1', attackerName: EVIL },
            missingFish: [{ fishId: 'f-lost', fishName: EVIL, holderName: EVIL }],
            heldTrophies: [{ stolenId: 'st-1', fishId: 'f-won', fishName: EVIL, originalOwnerName: EVIL, stolenAt: 1, highlightUntil: 2, canReturn: true }],
          });
          friends = [{ userId: 'mr_friend', displayName: EVIL, online: true, busy: false, canRaid: true, fishCount: 3 }];
          await refreshed(page, () => document.querySelector('#raid-panel .raid-friend-name') !== null);
          assert.equal(await page.evaluate(() => document.querySelectorAll('#raid-panel img, #raid-panel u, #raid-panel script').length), 0);
          assert.equal(await page.evaluate(() => window.pwned), undefined);
          assert.equal(await panelText(page, '.raid-intruder-line strong'), `🚨 发现偷鱼猫！${EVIL} 的小猫正趴在你鱼缸上！`);
          assert.equal(await panelText(page, '[data-raid="stage-cat"]'), `🐱 ${EVIL} 的猫`);
          assert.equal(await panelText(page, '.raid-friend-name'), EVIL);
          assert.equal(await panelText(page, '.raid-missing span'), `被 ${EVIL} 的小猫偷走了 — 快去现实里找他赎鱼吧！`);
          assert.equal(await panelText(page, '.raid-trophy strong'), `🐟 ${EVIL}`);
          assert.equal(await panelText(page, '[data-act="copy-code"]'), '我的码：<u>K7</u> 📋');
          assert.deepEqual(page.pageErrors, []);
        } finally {
          await page.close();
        }
      });

      test('an intruder dragged off the stage is caught through the service', async () => {
        const page = await openRaidTab();
        try {
          service.route('POST /api/raid/catch', () => ({ json: { ok: true } }));
          sync = syncReply({ incomingRaid: { raidId: 'in-2', attackerName: '阿青' } });
          await refreshed(page, () => document.querySelector('#raid-panel [data-raid="stage-cat"]') !== null);
          const cat = await page.locator('#raid-panel [data-raid="stage-cat"]').boundingBox();
          const stage = await page.locator('#raid-panel [data-raid="stage"]').boundingBox();
          await page.mouse.move(cat.x + cat.width / 2, cat.y + cat.height / 2);
          await page.mouse.down();
          for (let step = 1; step <= 8; step++) await page.mouse.move(cat.x + cat.width / 2, cat.y + cat.height / 2 - step * ((cat.y - stage.y + 60) / 8));
          sync = syncReply();
          await page.mouse.up();
          const caught = await service.waitFor(fromUser(page, '/api/raid/catch'));
          assert.deepEqual(caught.body, { defenderId: page.userId, raidId: 'in-2' });
          await bannerIs(page, '成功抓包！你把 阿青 的偷鱼猫拎走了！');
          await page.waitForFunction(() => document.querySelector('#raid-panel [data-raid="stage-cat"]') === null);
          assert.deepEqual(page.pageErrors, []);
        } finally {
          await page.close();
        }
      });

      test('the countdown counts whole seconds up from what is left, and an end that is missing counts as 0:00, never NaN', async () => {
        const page = await openRaidTab({ clock: true });
        try {
          await page.evaluate(() => {
            const panel = document.getElementById('raid-panel');
            window.sawNaN = false;
            new MutationObserver(() => {
              if (panel.textContent.includes('NaN')) window.sawNaN = true;
            }).observe(panel, { subtree: true, childList: true, characterData: true });
          });
          const cases = [
            // the outgoing raid (times from the page's now), shown, shown a second later
            [(now) => ({ remainingMs: 61001, endsAt: now + 61001 }), '1:02', '1:01'],
            [(now) => ({ remainingMs: 0, endsAt: now }), '0:00', '0:00'],
            [() => ({ remainingMs: 61001 }), '1:02', '0:00'],
            [() => ({ remainingMs: null, endsAt: 'soon' }), '0:00', '0:00'],
          ];
          for (const [round, [times, first, later]] of cases.entries()) {
            const now = await page.evaluate(() => Date.now());
            // The day's pill changes every round, so each round's reply is seen drawn.
            const canDispatchToday = round % 2 === 1;
            sync = syncReply({ canDispatchToday, outgoingRaid: { raidId: `out-${round}`, defenderName: '阿青', startedAt: now - 1000, ...times(now) } });
            await refreshed(
              page,
              (daily) => document.getElementById('raid-panel').textContent.includes(daily),
              canDispatchToday ? '今日可派出 1/1 次' : '今日已派出 0/1 次',
            );
            await pillIs(page, `🐾 小猫外出蹲点中 (${first})`);
            await page.clock.runFor(1000);
            await pillIs(page, `🐾 小猫外出蹲点中 (${later})`);
          }
          assert.equal(await page.evaluate(() => window.sawNaN), false);
          assert.deepEqual(page.pageErrors, []);
        } finally {
          await page.close();
        }
      });

      test('a friend shows the first reason in the order that keeps the cat at home', async () => {
        const page = await openRaidTab({ rules: { raid_cat_profile: { value: CAT_PROFILE } } });
        const friend = (userId, patch) => ({ userId, displayName: userId, online: true, busy: false, canRaid: true, fishCount: 2, ...patch });
        try {
          friends = [
            friend('offline-busy', { online: false, busy: true }),
            friend('busy-protected', { busy: true, canRaid: false }),
            friend('protected', { canRaid: false }),
            friend('ready'),
          ];
          const cases = [
            // own state, the buttons in the friends' order
            [{ catOnline: true, canDispatchToday: true }, ['对方不在线', '已有猫在趴缸', '缸里仅剩保底鱼', '🐾 派猫偷鱼 (15分)']],
            [{ catOnline: false, canDispatchToday: true }, ['对方不在线', '已有猫在趴缸', '缸里仅剩保底鱼', '请先打开 Brambel']],
            [{ catOnline: true, canDispatchToday: false }, ['对方不在线', '已有猫在趴缸', '缸里仅剩保底鱼', '今日次数已用完']],
          ];
          for (const [own, buttons] of cases) {
            await page.evaluate((profile) => window.fakeHost.rule('raid_cat_profile', { value: profile }), own.catOnline ? CAT_PROFILE : null);
            sync = syncReply(own);
            const read = () => page.$$eval('#raid-panel .raid-friend button', (all) => all.map((b) => [b.textContent, b.disabled]));
            await refreshed(
              page,
              (expected) => JSON.stringify([...document.querySelectorAll('#raid-panel .raid-friend button')].map((b) => b.textContent)) === expected,
              JSON.stringify(buttons),
            );
            assert.deepEqual(
              await read(),
              buttons.map((text) => [text, text !== '🐾 派猫偷鱼 (15分)']),
              JSON.stringify(own),
            );
          }
          assert.deepEqual(await page.$$eval('#raid-panel .raid-friend-status', (all) => all.map((s) => s.textContent)), [
            '离线',
            '在线 · 缸里 2 条鱼',
            '在线 · 缸里 2 条鱼',
            '在线 · 缸里 2 条鱼',
          ]);
          assert.deepEqual(await page.$$eval('#raid-panel .raid-dot', (all) => all.map((d) => d.classList.contains('raid-dot-online'))), [
            false,
            true,
            true,
            true,
          ]);
        } finally {
          await page.close();
        }
      });
    });

    describe('actions', () => {
      test('binding sends the trimmed upper-case code and shows the reply: each error code its own text, else the fallback', async () => {
        const page = await openRaidTab();
        const plain = await openRaidTab({ service: false });
        try {
          let answer = null;
          service.route('POST /api/raid/friends/bind', () => answer);
          const cases = [
            // the service's answer, the banner, an alert
            [{ json: { ok: false, error: 'invalid_friend_code' } }, '推荐码格式不对（需要 8 位字母数字）', true],
            [{ json: { ok: false, error: 'something_new' } }, '绑定失败，请检查推荐码', true],
            [{ json: { ok: false, error: 'cannot_add_self' } }, '不能添加自己的推荐码哦', true],
            [{ text: 'gateway trouble' }, '绑定失败，请检查推荐码', true],
            [{ json: { ok: false, error: 'friend_not_found' } }, '没找到这个推荐码，请确认好友已打开过 Marevo', true],
            [{ json: { ok: false, error: 'friend_limit_reached' } }, '好友数量已达上限', true],
            [{ json: { ok: false, error: 'not_friends' } }, '你们还不是好友，先互填推荐码吧', true],
            [{ json: { ok: true, alreadyFriends: true, friendName: '阿青' } }, '你们已经是好友啦（阿青）', false],
            [{ json: { ok: true, alreadyFriends: false, friendName: '<b>阿青</b>' } }, '已和 <b>阿青</b> 绑定为好友！', false],
          ];
          let sent = 0;
          for (const [reply, text, alert] of cases) {
            answer = reply;
            await page.fill('#raid-panel [data-raid="code-field"]', ' ab2345 ');
            await page.click('#raid-panel .raid-bind button');
            sent += 1;
            const request = await service.waitFor(
              (r) => fromUser(page, '/api/raid/friends/bind')(r) && requestsOf(page, '/api/raid/friends/bind').indexOf(r) === sent - 1,
            );
            assert.equal(request.body.friendCode, 'AB2345');
            await bannerIs(page, text);
            assert.equal(await page.locator('#raid-panel .raid-banner-alert').count(), alert ? 1 : 0, text);
            assert.equal(await page.inputValue('#raid-panel [data-raid="code-field"]'), alert ? ' ab2345 ' : '', `the field after "${text}"`);
          }
          assert.equal(await page.locator('#raid-panel b').count(), 0);

          await plain.fill('#raid-panel [data-raid="code-field"]', 'AB2345');
          await plain.click('#raid-panel .raid-bind button');
          await bannerIs(plain, '暂时连不上偷鱼服务器，请稍后再试');
          assert.deepEqual(
            service.requests.filter((r) => USER_KEYS.some((key) => r.body?.[key] === plain.userId) || r.query?.userId === plain.userId),
            [],
            'no request without a service',
          );
          assert.deepEqual([...page.pageErrors, ...plain.pageErrors], []);
        } finally {
          await page.close();
          await plain.close();
        }
      });

      test('a dispatch that fails shows its error and can be tried again; one that goes mirrors the raid and tells the toast', async () => {
        const page = await openRaidTab({ rules: { raid_cat_profile: { value: CAT_PROFILE } } });
        try {
          sync = syncReply({ catOnline: true });
          friends = [{ userId: 'mr_qing', displayName: '阿青', online: true, busy: false, canRaid: true, fishCount: 4 }];
          await refreshed(page, () => document.querySelector('#raid-panel .raid-friend button')?.disabled === false);
          let answer = { json: { ok: false, error: 'daily_limit_reached' } };
          service.route('POST /api/raid/start', () => answer);
          await page.click('#raid-panel .raid-friend button');
          await bannerIs(page, '今天已经派出过 1 次小猫啦，明天再来');
          assert.equal(await page.locator('#raid-panel .raid-banner-alert').count(), 1);
          assert.equal(await page.isDisabled('#raid-panel .raid-friend button'), false);
          const raid = { raidId: 'out-9', defenderName: '阿青', startedAt: 1_772_352_000_000, endsAt: 1_772_352_900_000 };
          answer = { json: { ok: true, raid } };
          await page.click('#raid-panel .raid-friend button');
          const dispatched = '你的小猫已出发去 阿青 的鱼缸蹲点（15 分钟）';
          await bannerIs(page, dispatched);
          assert.equal(await page.textContent('#studio-toast'), dispatched);
          const starts = requestsOf(page, '/api/raid/start').map((r) => r.body);
          assert.deepEqual(starts, [
            { attackerId: page.userId, defenderId: 'mr_qing' },
            { attackerId: page.userId, defenderId: 'mr_qing' },
          ]);
          assert.deepEqual(await calls(page, 'raid_set_cat_away'), [{ raidId: 'out-9', targetName: '阿青', startedAt: raid.startedAt, endsAt: raid.endsAt }]);
          assert.deepEqual(page.pageErrors, []);
        } finally {
          await page.close();
        }
      });

      test('a return button left armed falls back after 7 s; two clicks return the trophy through the service', async () => {
        const page = await openRaidTab({ clock: true });
        try {
          const now = await page.evaluate(() => Date.now());
          sync = syncReply({
            heldTrophies: [
              {
                stolenId: 'st-9',
                fishId: 'f-9',
                fishName: '阿青的金鱼',
                originalOwnerName: '阿青',
                stolenAt: now - 3600000,
                highlightUntil: now - 1,
                canReturn: true,
              },
            ],
          });
          await refreshed(page, () => document.querySelector('#raid-panel .raid-trophy') !== null);
          assert.equal(await page.locator('#raid-panel .raid-first-day').count(), 0, 'a highlight that ended shows no badge');
          assert.equal(await panelText(page, '.raid-trophy-line'), '偷自 阿青 · 不可误删，仅支持归还');
          const button = '#raid-panel .raid-trophy button';
          assert.equal(await page.textContent(button), '🎁 归还给好友');
          await page.click(button);
          assert.equal(await page.textContent(button), '确认归还？（再点一次）');
          await page.clock.runFor(6999);
          assert.equal(await page.textContent(button), '确认归还？（再点一次）');
          await page.clock.runFor(1);
          assert.equal(await page.textContent(button), '🎁 归还给好友');
          let answer = { json: { ok: false } };
          service.route('POST /api/raid/return', () => answer);
          await page.click(button);
          assert.equal(await page.textContent(button), '确认归还？（再点一次）', 'armed again, not returned');
          assert.equal(requestsOf(page, '/api/raid/return').length, 0);
          await page.click(button);
          await bannerIs(page, '归还失败，请稍后重试');
          assert.equal(await page.locator('#raid-panel .raid-banner-alert').count(), 1);
          answer = { json: { ok: true } };
          await page.click(button);
          await page.click(button);
          await bannerIs(page, '已将这条鱼归还给好友，对方上线后会自动游回他的鱼缸！');
          assert.deepEqual(
            requestsOf(page, '/api/raid/return').map((r) => r.body),
            [
              { holderId: page.userId, stolenId: 'st-9' },
              { holderId: page.userId, stolenId: 'st-9' },
            ],
          );
          assert.deepEqual(page.pageErrors, []);
        } finally {
          await page.close();
        }
      });

      test('a heartbeat reply that lands while typing a code keeps the draft, the focus, the caret and the open trial section', async () => {
        const page = await openRaidTab();
        try {
          await page.click('#raid-panel [data-raid="trial"] summary');
          service.route(`POST ${HEARTBEAT}`, () => ({ hold: true }));
          const held = service.heldCount(HEARTBEAT);
          await page.click('#raid-panel [data-act="refresh"]');
          await service.waitFor((r) => fromUser(page, HEARTBEAT)(r) && service.heldCount(HEARTBEAT) > held);
          await page.click('#raid-panel [data-raid="code-field"]');
          await page.keyboard.type('ab2c');
          await page.evaluate(() => {
            document.querySelector('#raid-panel [data-raid="code-field"]').typedHere = true;
          });
          service.release(HEARTBEAT, { json: syncReply({ canDispatchToday: false }) }, { all: true });
          await page.waitForFunction(() => document.getElementById('raid-panel').textContent.includes('今日已派出 0/1 次'));
          const field = await page.evaluate(() => {
            const input = document.querySelector('#raid-panel [data-raid="code-field"]');
            return {
              replaced: input.typedHere !== true,
              value: input.value,
              focused: document.activeElement === input,
              caret: [input.selectionStart, input.selectionEnd],
              trialOpen: document.querySelector('#raid-panel [data-raid="trial"]').open,
            };
          });
          assert.deepEqual(field, { replaced: true, value: 'ab2c', focused: true, caret: [4, 4], trialOpen: true });
          await page.keyboard.type('5');
          assert.equal(await page.inputValue('#raid-panel [data-raid="code-field"]'), 'ab2c5');
          assert.deepEqual(page.pageErrors, []);
        } finally {
          service.route(`POST ${HEARTBEAT}`, () => ({ json: sync }));
          await page.close();
        }
      });
    });

    describe('the trial', () => {
      test('the trial dispatch sends the real cat away for 5 s without the service, and a heartbeat meanwhile does not bring it back early', async () => {
        const page = await openRaidTab({ clock: true });
        const actions = () =>
          service.requests.filter((r) => r.path !== HEARTBEAT && r.path !== '/api/raid/friends' && fromUser(page, r.path)(r)).map((r) => r.path);
        try {
          await page.click('#raid-panel [data-raid="trial"] summary');
          const now = await page.evaluate(() => Date.now());
          await page.click('#raid-panel [data-act="trial-dispatch"]');
          await bannerIs(page, '模拟派猫出发！你的 Brambel 已离家 5 秒，马上带鱼回来…');
          await page.waitForFunction(() => window.fakeHost.named('raid_set_cat_away').length === 1);
          assert.deepEqual(await calls(page, 'raid_set_cat_away'), [{ raidId: `sim_out_${now}`, targetName: '小明', startedAt: now, endsAt: now + 5000 }]);
          // The service knows of no raid: its heartbeat must leave the trial's away mark alone.
          const beats = requestsOf(page, HEARTBEAT).length;
          await page.click('#raid-panel [data-act="refresh"]');
          await service.waitFor((r) => fromUser(page, HEARTBEAT)(r) && requestsOf(page, HEARTBEAT).indexOf(r) >= beats);
          await page.clock.runFor(4999);
          assert.deepEqual(await calls(page, 'raid_clear_cat_away'), [], 'still away before the trial ends');
          await page.clock.runFor(1);
          const report = '偷鱼成功！小猫从 小明 家顺回了「小明的呆头锦鲤」（首日高亮展示）';
          await page.waitForFunction(() => window.fakeHost.named('raid_clear_cat_away').length === 1);
          assert.deepEqual(await calls(page, 'raid_clear_cat_away'), [{ report }]);
          await bannerIs(page, report);
          assert.equal(await page.textContent('#studio-toast'), report);
          assert.equal(await panelText(page, '.raid-trophy strong'), '🐟 小明的呆头锦鲤');
          assert.equal(await panelText(page, '.raid-trophy .raid-first-day'), '✨ 首日高亮');
          assert.equal(await page.locator('#raid-panel .raid-trophy-highlight').count(), 1);
          assert.equal(await page.getAttribute('#raid-panel [data-raid="trial"]', 'open'), '', 'the trial section stays open');

          await page.click('#raid-panel .raid-trophy button');
          await page.click('#raid-panel .raid-trophy button');
          await bannerIs(page, '已把战利品鱼归还给好友！');
          assert.equal(await page.locator('#raid-panel .raid-trophy').count(), 0);
          assert.equal(await page.locator('#raid-panel .raid-empty').last().textContent(), '还没有偷回来的鱼。等好友在线时派小猫去蹲点 15 分钟试试！');

          await page.click('#raid-panel [data-act="trial-intruder"]');
          await bannerIs(page, '模拟：老王的猫趴到你鱼缸上了，快按住把它拖出虚线框外！');
          assert.equal(await panelText(page, '[data-raid="stage-cat"]'), '🐱 老王 的猫');
          await page.click('#raid-panel [data-act="catch"]');
          await bannerIs(page, '成功抓包！你把 老王 的偷鱼猫拎走了！');
          assert.equal(await page.locator('#raid-panel .raid-intruder').count(), 0);
          assert.deepEqual(actions(), [], 'no service call');
          assert.deepEqual(page.pageErrors, []);
        } finally {
          await page.close();
        }
      });
    });
  });
}
