// The raid's messages in the two languages the raid speaks. Each text that
// carries values is a function of them, so a name that happens to contain
// "${fish}" or the like stays as it is.
import { deepFreeze } from '../lib/freeze.js';

export const RAID_STRINGS = deepFreeze({
  zh: {
    dispatched: (name) => `你的小猫已出发去 ${name} 的鱼缸蹲点（15 分钟）`,
    caughtAttacker: (name) => `偷鱼失败！你的小猫被 ${name} 当场拎起来赶跑了！`,
    offlineAttacker: (name) => `偷鱼失败：${name} 关闭了鱼缸或下线，小猫空手而归。`,
    succeededAttacker: (name, fish) => `偷鱼成功！小猫从 ${name} 家顺回了「${fish}」（首日高亮展示）`,
    caughtDefender: (name) => `成功抓包！你把 ${name} 的偷鱼猫拎走了！`,
    stolenDefender: (name, fish) => `你的「${fish}」被 ${name} 的猫偷走了！快去现实里找他赎鱼吧`,
    returnedDefender: (name, fish) => `${name} 把你的「${fish}」归还回来啦！`,
    returnBtn: '归还给好友',
    stolenBadge: (name) => `偷自 ${name}`,
    intruderHint: (name) => `${name} 的猫正在偷窥鱼缸！按住拖走它`,
  },
  en: {
    dispatched: (name) => `Your cat sneaked over to ${name}'s tank (15 min)`,
    caughtAttacker: (name) => `Raid failed! ${name} picked up your cat and shooed it away!`,
    offlineAttacker: (name) => `Raid failed: ${name} closed their tank or went offline.`,
    succeededAttacker: (name, fish) => `Raid succeeded! Your cat brought back "${fish}" from ${name} (Day-1 highlight)`,
    caughtDefender: (name) => `Caught red-handed! You shooed ${name}'s cat off your tank!`,
    stolenDefender: (name, fish) => `Your "${fish}" was stolen by ${name}'s cat! Ask them to return it!`,
    returnedDefender: (name, fish) => `${name} returned your "${fish}"!`,
    returnBtn: 'Return to Friend',
    stolenBadge: (name) => `Stolen from ${name}`,
    intruderHint: (name) => `${name}'s cat is eyeing your fish! Drag it off!`,
  },
});

// The Chinese texts for every Chinese variant, the English ones otherwise.
export function raidCopy(lang) {
  return typeof lang === 'string' && lang.startsWith('zh') ? RAID_STRINGS.zh : RAID_STRINGS.en;
}
