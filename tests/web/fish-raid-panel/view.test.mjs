import assert from 'node:assert/strict';
import { test } from 'node:test';
import { panelMarkup } from '../../../web/fish-raid-panel/markup.js';
import { FIRST_SYNC } from '../../../web/fish-raid-panel/sync.js';
import { catPill, panelView } from '../../../web/fish-raid-panel/view.js';

const NOW = 1_772_352_000_000;
const EVIL = `<img src=x onerror="alert('x')">&`;
const ESCAPED = '&lt;img src=x onerror=&quot;alert(&#39;x&#39;)&quot;&gt;&amp;';
const sync = (patch = {}) => ({ ...FIRST_SYNC, ...patch });
const state = (patch = {}) => ({ code: 'K7M2P9QX', friends: [], sync: sync(), banner: null, trial: { intruder: null, trophies: [] }, ...patch });
const trophy = (stolenId, patch = {}) => ({
  stolenId,
  fishId: `f-${stolenId}`,
  fishName: '',
  originalOwnerName: '',
  stolenAt: null,
  highlightUntil: null,
  isFirstDayHighlight: false,
  ...patch,
});

test('the cat pill: away with its countdown, at home, or not found', () => {
  const cases = [
    // sync, text, tone
    [sync({ outgoingRaid: { raidId: 'o', remainingMs: 61001 }, catOnline: true }), '🐾 小猫外出蹲点中 (1:02)', 'warn'],
    [sync({ outgoingRaid: { raidId: 'o', remainingMs: null } }), '🐾 小猫外出蹲点中 (0:00)', 'warn'],
    [sync({ catOnline: true }), '🐱 Brambel 在家 · 可派出', 'good'],
    [sync(), '⚠️ 未检测到 Brambel（需开启才可派猫）', 'warn'],
  ];
  for (const [given, text, tone] of cases) assert.deepEqual({ ...catPill(given, 'zh-CN') }, { text, tone });
});

test('every value from outside reaches the markup escaped, numbers included, wherever it shows', () => {
  const hostile = state({
    code: EVIL,
    friends: [{ userId: EVIL, displayName: EVIL, online: true, busy: false, canRaid: true, fishCount: EVIL }],
    sync: sync({
      incomingRaid: { raidId: EVIL, attackerName: EVIL },
      missingFish: [{ fishId: EVIL, fishName: '', holderName: EVIL }],
      heldTrophies: [trophy(EVIL, { fishName: EVIL, originalOwnerName: EVIL })],
    }),
    banner: { text: EVIL, alert: true },
  });
  const markup = panelMarkup(panelView(hostile, { lang: 'zh-CN', now: NOW }));
  assert.doesNotMatch(markup, /<img/);
  assert.doesNotMatch(markup, /onerror="/);
  for (const shown of [
    `我的码：${ESCAPED} 📋`,
    `🚨 发现偷鱼猫！${ESCAPED} 的小猫正趴在你鱼缸上！`,
    `🐱 ${ESCAPED} 的猫`,
    `被 ${ESCAPED} 的小猫偷走了`,
    `🐟 ${ESCAPED}`,
    `偷自 ${ESCAPED} · 不可误删，仅支持归还`,
    `在线 · 缸里 ${ESCAPED} 条鱼`,
    `<div class="raid-banner raid-banner-alert" role="status">${ESCAPED}</div>`,
  ]) {
    assert.ok(markup.includes(shown), shown);
  }
});

test('the trial intruder goes before the service one; the trial trophies before the held ones', () => {
  const view = panelView(
    state({
      sync: sync({ incomingRaid: { raidId: 'in-1', attackerName: '阿青' }, heldTrophies: [trophy('held', { fishName: '金鱼' })] }),
      trial: { intruder: { raidId: 'sim_1', attackerName: '老王' }, trophies: [trophy('sim_st', { fishName: '锦鲤', highlightUntil: NOW + 1 })] },
    }),
    { lang: 'zh-CN', now: NOW },
  );
  assert.equal(view.intruder.line, '🚨 发现偷鱼猫！老王 的小猫正趴在你鱼缸上！');
  assert.deepEqual(
    view.trophies.map((row) => [row.name, row.highlight]),
    [
      ['🐟 锦鲤', true],
      ['🐟 金鱼', false],
    ],
  );
});

test('names that are missing fall back: a fish to its id, a holder or an attacker to 好友', () => {
  const view = panelView(
    state({
      friends: [{ userId: 'mr_x', displayName: '', online: false, busy: false, canRaid: false, fishCount: 0 }],
      sync: sync({
        incomingRaid: { raidId: 'in-1', attackerName: '' },
        missingFish: [{ fishId: 'f-7', fishName: '', holderName: '' }],
        heldTrophies: [trophy('t', { fishId: 'f-9' })],
      }),
    }),
    { lang: 'zh-CN', now: NOW },
  );
  assert.equal(view.intruder.cat, '🐱 好友 的猫');
  assert.deepEqual({ ...view.missing[0] }, { name: '🐟 f-7', line: '被 好友 的小猫偷走了 — 快去现实里找他赎鱼吧！' });
  assert.equal(view.trophies[0].name, '🐟 f-9');
  assert.equal(view.friends[0].name, '好友');
});

test('empty lists say so; a day without a dispatch left says so', () => {
  const markup = panelMarkup(panelView(state({ sync: sync({ canDispatchToday: false }) }), { lang: 'zh-CN', now: NOW }));
  for (const shown of [
    '今日已派出 0/1 次',
    '还没有绑定好友。点击上方「我的码」复制发给朋友，或直接输入朋友的 8 位码即可成为邻居。',
    '还没有偷回来的鱼。等好友在线时派小猫去蹲点 15 分钟试试！',
  ]) {
    assert.ok(markup.includes(shown), shown);
  }
  assert.doesNotMatch(markup, /raid-intruder|寻鱼启事|raid-banner/);
});
