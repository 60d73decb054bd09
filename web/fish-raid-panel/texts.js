// The raid tab's own texts (the same Chinese in every language) and the
// texts of the service's error codes. Every text is a function of its
// values, so a value is put in once, at its place, and never read again as
// a template.
export const PANEL_TEXT = Object.freeze({
  title: () => '🐾 好友派猫偷鱼',
  intro: () => '推荐码互绑熟人 · 派在线 Brambel 潜入好友鱼缸 15 分钟 · 没被拎走就顺回一条鱼（现实赎鱼随时归还）',
  codeButton: (code) => `我的码：${code} 📋`,
  codeTitle: () => '点击复制你的 8 位推荐码',
  catAway: (clock) => `🐾 小猫外出蹲点中 (${clock})`,
  catHome: () => '🐱 Brambel 在家 · 可派出',
  catMissing: () => '⚠️ 未检测到 Brambel（需开启才可派猫）',
  dailyLeft: () => '今日可派出 1/1 次',
  dailyUsed: () => '今日已派出 0/1 次',
  intruder: (name) => `🚨 发现偷鱼猫！${name} 的小猫正趴在你鱼缸上！`,
  catchNow: () => '👋 直接拎走',
  stageHint: () => '按住右上角小猫拖出虚线框（变绿即松手赶走）',
  stageCat: (name) => `🐱 ${name} 的猫`,
  missingHeading: () => '📢 寻鱼启事（被好友偷走的鱼）',
  fishName: (name) => `🐟 ${name}`,
  missingLine: (holder) => `被 ${holder} 的小猫偷走了 — 快去现实里找他赎鱼吧！`,
  friendsHeading: () => '👥 现实好友列表',
  refreshFriends: () => '刷新在线状态',
  codePlaceholder: () => '输入好友 8 位推荐码（如 23456789）',
  bind: () => '绑定好友',
  friendOnline: (count) => `在线 · 缸里 ${count} 条鱼`,
  friendOffline: () => '离线',
  dispatch: () => '🐾 派猫偷鱼 (15分)',
  noFriends: () => '还没有绑定好友。点击上方「我的码」复制发给朋友，或直接输入朋友的 8 位码即可成为邻居。',
  trophiesHeading: () => '🏆 战利品鱼（永久留缸 · 随时可归还）',
  firstDay: () => '✨ 首日高亮',
  trophyLine: (badge) => `${badge} · 不可误删，仅支持归还`,
  returnLabel: (label) => `🎁 ${label}`,
  noTrophies: () => '还没有偷回来的鱼。等好友在线时派小猫去蹲点 15 分钟试试！',
  trialSummary: () => '🧪 单机手感试玩（无需第二台电脑即可验证抓包 / 离家 / 首日高亮 / 归还）',
  trialIntruderButton: () => '模拟好友猫来趴缸（试手感拎走）',
  trialDispatchButton: () => '5 秒速通派猫（看 Brambel 真实离家 → 首日高亮鱼）',
  copied: (code) => `已复制你的推荐码 ${code}，发给朋友就能互相偷鱼啦！`,
  alreadyFriends: (name) => `你们已经是好友啦（${name}）`,
  bound: (name) => `已和 ${name} 绑定为好友！`,
  bindFailed: () => '绑定失败，请检查推荐码',
  dispatchFailed: () => '派出失败',
  confirmReturn: () => '确认归还？（再点一次）',
  trialReturned: () => '已把战利品鱼归还给好友！',
  returned: () => '已将这条鱼归还给好友，对方上线后会自动游回他的鱼缸！',
  returnFailed: () => '归还失败，请稍后重试',
  trialIntruderAlert: () => '模拟：老王的猫趴到你鱼缸上了，快按住把它拖出虚线框外！',
  trialDispatched: () => '模拟派猫出发！你的 Brambel 已离家 5 秒，马上带鱼回来…',
});

// Why a friend's dispatch button is off, in the order the reasons are
// tried: the first that holds is shown.
export const DISPATCH_BLOCKS = Object.freeze([
  Object.freeze({ reason: 'friendOffline', text: '对方不在线' }),
  Object.freeze({ reason: 'friendBusy', text: '已有猫在趴缸' }),
  Object.freeze({ reason: 'friendProtected', text: '缸里仅剩保底鱼' }),
  Object.freeze({ reason: 'catOffline', text: '请先打开 Brambel' }),
  Object.freeze({ reason: 'noDispatchLeft', text: '今日次数已用完' }),
]);

// The service's error codes, plus "network" for a service out of reach.
export const RAID_ERROR_TEXTS = Object.freeze({
  invalid_friend_code: '推荐码格式不对（需要 8 位字母数字）',
  cannot_add_self: '不能添加自己的推荐码哦',
  friend_not_found: '没找到这个推荐码，请确认好友已打开过 Marevo',
  friend_limit_reached: '好友数量已达上限',
  cat_offline: '请先打开 Brambel，才能派自己的猫出门偷鱼',
  defender_offline: '好友当前不在线，离线不偷哦',
  daily_limit_reached: '今天已经派出过 1 次小猫啦，明天再来',
  cat_already_away: '你的小猫正在好友鱼缸蹲点中',
  defender_already_raided: '好友鱼缸上已经有别的猫在趴着了',
  defender_tank_protected: '好友缸里只剩最后 1 条鱼，留条活路吧',
  not_friends: '你们还不是好友，先互填推荐码吧',
  network: '暂时连不上偷鱼服务器，请稍后再试',
});

// The text of an error code, or the action's own fallback for a code the
// table does not know (and for anything that is not a code at all).
export function raidErrorText(code, fallback) {
  return typeof code === 'string' && Object.hasOwn(RAID_ERROR_TEXTS, code) ? RAID_ERROR_TEXTS[code] : fallback;
}
