import assert from 'node:assert/strict';
import { test } from 'node:test';
import { RAID_ERROR_CODES, panelText, raidErrorText } from '../../../web/fish-raid-panel/texts.js';

const PANEL_TEXT = panelText('zh-CN');

test('each service error code has its own text; anything else gets the action fallback', () => {
  const fallback = '绑定失败，请检查推荐码';
  const cases = [
    // code, text
    ['invalid_friend_code', '推荐码格式不对（需要 8 位字母数字）'],
    ['cannot_add_self', '不能添加自己的推荐码哦'],
    ['friend_not_found', '没找到这个推荐码，请确认好友已打开过 Marevo'],
    ['friend_limit_reached', '好友数量已达上限'],
    ['cat_offline', '请先打开 Brambel，才能派自己的猫出门偷鱼'],
    ['defender_offline', '好友当前不在线，离线不偷哦'],
    ['daily_limit_reached', '今天已经派出过 1 次小猫啦，明天再来'],
    ['cat_already_away', '你的小猫正在好友鱼缸蹲点中'],
    ['defender_already_raided', '好友鱼缸上已经有别的猫在趴着了'],
    ['defender_tank_protected', '好友缸里只剩最后 1 条鱼，留条活路吧'],
    ['not_friends', '你们还不是好友，先互填推荐码吧'],
    ['network', '暂时连不上偷鱼服务器，请稍后再试'],
    // Codes that have no text of their own, and values that are no code.
    ['bad_json', fallback],
    ['no_fetch', fallback],
    ['constructor', fallback],
    ['__proto__', fallback],
    ['toString', fallback],
    ['', fallback],
    [undefined, fallback],
    [{ error: 'network' }, fallback],
  ];
  for (const [code, text] of cases) assert.equal(raidErrorText(code, fallback, 'zh-CN'), text, String(code));
  assert.equal(raidErrorText('network', fallback, 'en'), 'The raid service cannot be reached right now, please try again later');
  assert.equal(RAID_ERROR_CODES.length, cases.filter(([, text]) => text !== fallback).length, 'no code without a case');
});

test('texts with values put each value in once, as it is, even when it looks like a placeholder', () => {
  const cases = [
    // text, values, shown
    [PANEL_TEXT.codeButton, ['AB$&CD23'], '我的码：AB$&CD23 📋'],
    [PANEL_TEXT.bound, ['${name}'], '已和 ${name} 绑定为好友！'],
    [PANEL_TEXT.alreadyFriends, ['$1'], '你们已经是好友啦（$1）'],
    [PANEL_TEXT.friendOnline, [0], '在线 · 缸里 0 条鱼'],
    [PANEL_TEXT.catAway, ['1:02'], '🐾 小猫外出蹲点中 (1:02)'],
    [PANEL_TEXT.missingLine, ['${holder}'], '被 ${holder} 的小猫偷走了 — 快去现实里找他赎鱼吧！'],
  ];
  for (const [text, values, shown] of cases) assert.equal(text(...values), shown);
});
