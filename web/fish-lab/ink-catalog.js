// The inks, the free palette, the tier labels and the pack rules, in one
// place for every page. The host embeds these same bytes and reads the block
// between the two markers as JSON, so that block must stay strict JSON: double
// quotes, no trailing commas, no comments inside.
import { deepFreeze } from '../lib/freeze.js';

export const INK_CATALOG = Object.freeze(/* INK_RULES_BEGIN */{
  "version": 2,
  "logicalWidth": 480,
  "logicalHeight": 320,
  "standardFishPx": 40000,
  "bottleCapacity": 80000,
  "maxActiveTier": 3,
  "tierWeights": [460, 260, 140, 80, 40, 16, 4],
  "pity": { "t3": 10, "t5": 30, "t6": 80, "t6SoftStart": 65, "t6SoftStepBps": 300, "t7": 200 },
  "starterTiers": [1, 3],
  "unownedWeightMultiplier": 3,
  "coverageThresholds": {
    "accentMinRatio": 0.01,
    "accentMinPx": 200,
    "localMinRatio": 0.16,
    "awakeningMinRatio": 0.60,
    "awakeningMinPx": 16000
  },
  "legacyMap": {
    "glow": "t2_neon_cyan",
    "pearl": "t1_pearl_aqua",
    "starlight": "t3_starlight_gold",
    "sakura": "t5_sakura",
    "prism": "t7_prism",
    "soulflame": "t6_soulflame",
    "nebula": "t7_nebula"
  },
  "inks": [
    { "index": 101, "id": "t1_pearl_aqua", "tier": 1, "name": "人鱼珠光青", "base": "#7fd8e8", "sparkle": "#ffffff", "style": "micro_flake", "icon": "◌", "baseRate": 0 },
    { "index": 102, "id": "t1_obsidian_gold", "tier": 1, "name": "黑耀金砂", "base": "#252936", "sparkle": "#ffd166", "style": "micro_flake", "icon": "◌", "baseRate": 0 },
    { "index": 103, "id": "t1_obsidian_silver", "tier": 1, "name": "玄夜银尘", "base": "#2b3040", "sparkle": "#e2ecf8", "style": "micro_flake", "icon": "◌", "baseRate": 0 },
    { "index": 104, "id": "t1_moon_white_gold", "tier": 1, "name": "月白流金", "base": "#f1f4f8", "sparkle": "#ffd670", "style": "micro_flake", "icon": "◌", "baseRate": 0 },
    { "index": 105, "id": "t1_cinnabar_gold", "tier": 1, "name": "胭脂金箔", "base": "#c84b58", "sparkle": "#ffcf66", "style": "micro_flake", "icon": "◌", "baseRate": 0 },
    { "index": 106, "id": "t1_rose_quartz", "tier": 1, "name": "豆沙玫瑰金", "base": "#d98ca2", "sparkle": "#ffe0c8", "style": "micro_flake", "icon": "◌", "baseRate": 0 },
    { "index": 107, "id": "t1_mist_blue", "tier": 1, "name": "雾霾蓝银", "base": "#6c91b8", "sparkle": "#e6f2ff", "style": "micro_flake", "icon": "◌", "baseRate": 0 },
    { "index": 108, "id": "t1_lilac_silver", "tier": 1, "name": "香芋银紫", "base": "#9b89c4", "sparkle": "#f0e8ff", "style": "micro_flake", "icon": "◌", "baseRate": 0 },
    { "index": 109, "id": "t1_sage_gold", "tier": 1, "name": "鼠尾草鎏金", "base": "#79a88e", "sparkle": "#ffe082", "style": "micro_flake", "icon": "◌", "baseRate": 0 },
    { "index": 110, "id": "t1_champagne", "tier": 1, "name": "香槟细闪", "base": "#e5c89e", "sparkle": "#fff4d6", "style": "micro_flake", "icon": "◌", "baseRate": 0 },
    { "index": 111, "id": "t1_peach_cream", "tier": 1, "name": "蜜桃奶油闪", "base": "#f5b09a", "sparkle": "#fff0e6", "style": "micro_flake", "icon": "◌", "baseRate": 0 },
    { "index": 112, "id": "t1_glaze_teal", "tier": 1, "name": "琉璃竹青", "base": "#499c92", "sparkle": "#d8fff6", "style": "micro_flake", "icon": "◌", "baseRate": 0 },
    { "index": 113, "id": "t2_neon_cyan", "tier": 2, "name": "深海霓虹青", "base": "#25ffd0", "sparkle": "#e0fff9", "style": "neon_flake", "icon": "✦", "baseRate": 0 },
    { "index": 114, "id": "t2_neon_pink", "tier": 2, "name": "荧光芭比粉", "base": "#ff42b3", "sparkle": "#ffd9f2", "style": "neon_flake", "icon": "✦", "baseRate": 0 },
    { "index": 115, "id": "t2_neon_lime", "tier": 2, "name": "荧光青柠绿", "base": "#9eff2e", "sparkle": "#f0ffd4", "style": "neon_flake", "icon": "✦", "baseRate": 0 },
    { "index": 116, "id": "t2_neon_orange", "tier": 2, "name": "荧光落日橙", "base": "#ff7a1a", "sparkle": "#ffe8cc", "style": "neon_flake", "icon": "✦", "baseRate": 0 },
    { "index": 117, "id": "t2_neon_violet", "tier": 2, "name": "荧光电光紫", "base": "#b44dff", "sparkle": "#f2dbff", "style": "neon_flake", "icon": "✦", "baseRate": 0 },
    { "index": 118, "id": "t2_neon_blue", "tier": 2, "name": "荧光深海蓝", "base": "#1ea8ff", "sparkle": "#d9f3ff", "style": "neon_flake", "icon": "✦", "baseRate": 0 },
    { "index": 119, "id": "t2_neon_yellow", "tier": 2, "name": "荧光柠檬黄", "base": "#fff033", "sparkle": "#fffcd6", "style": "neon_flake", "icon": "✦", "baseRate": 0 },
    { "index": 120, "id": "t2_neon_coral", "tier": 2, "name": "荧光珊瑚红", "base": "#ff4769", "sparkle": "#ffdbe3", "style": "neon_flake", "icon": "✦", "baseRate": 0 },
    { "index": 121, "id": "t3_starlight_gold", "tier": 3, "name": "星河织梦金", "base": "#ffcf56", "sparkle": "#fff7d1", "style": "star_blink", "icon": "★", "baseRate": 0 },
    { "index": 122, "id": "t3_star_cyan", "tier": 3, "name": "冰星呼吸青", "base": "#4cf3ff", "sparkle": "#e8fdff", "style": "star_blink", "icon": "★", "baseRate": 0 },
    { "index": 123, "id": "t3_star_pink", "tier": 3, "name": "莓果星闪粉", "base": "#ff6bc4", "sparkle": "#ffe8f6", "style": "star_blink", "icon": "★", "baseRate": 0 },
    { "index": 124, "id": "t3_star_violet", "tier": 3, "name": "紫晶星芒", "base": "#a56eff", "sparkle": "#f2e6ff", "style": "star_blink", "icon": "★", "baseRate": 0 },
    { "index": 125, "id": "t3_star_mint", "tier": 3, "name": "薄荷星尘", "base": "#4dffb8", "sparkle": "#e6fff5", "style": "star_blink", "icon": "★", "baseRate": 0 },
    { "index": 126, "id": "t3_star_white", "tier": 3, "name": "银河白星", "base": "#dbe8ff", "sparkle": "#ffffff", "style": "star_blink", "icon": "★", "baseRate": 0 },
    { "index": 127, "id": "t4_gold_dust", "tier": 4, "name": "碎金流光", "base": "#ffb830", "sparkle": "#fff3b0", "style": "scatter_glitter", "icon": "✧", "baseRate": 14 },
    { "index": 128, "id": "t4_silver_stream", "tier": 4, "name": "银星碎屑", "base": "#b8d4ff", "sparkle": "#ffffff", "style": "scatter_glitter", "icon": "✧", "baseRate": 14 },
    { "index": 129, "id": "t4_rose_glitter", "tier": 4, "name": "玫瑰星瀑", "base": "#ff70a6", "sparkle": "#ffd6e7", "style": "scatter_glitter", "icon": "✧", "baseRate": 14 },
    { "index": 130, "id": "t4_aqua_shimmer", "tier": 4, "name": "碧波流砂", "base": "#38e8ff", "sparkle": "#d9fbff", "style": "scatter_glitter", "icon": "✧", "baseRate": 14 },
    { "index": 131, "id": "t5_sakura", "tier": 5, "name": "落樱秘境", "base": "#ff7eb3", "sparkle": "#ffd6e8", "style": "sakura", "icon": "❀", "baseRate": 12 },
    { "index": 132, "id": "t5_bubble", "tier": 5, "name": "幻梦泡泡", "base": "#7be3ff", "sparkle": "#ffffff", "style": "bubble", "icon": "🫧", "baseRate": 10 },
    { "index": 133, "id": "t5_coin", "tier": 5, "name": "招财金币", "base": "#ffbe2e", "sparkle": "#fff1a8", "style": "coin", "icon": "🪙", "baseRate": 9 },
    { "index": 134, "id": "t5_firefly", "tier": 5, "name": "仲夏萤火", "base": "#c8ff47", "sparkle": "#f6ffd1", "style": "firefly", "icon": "✨", "baseRate": 11 },
    { "index": 135, "id": "t6_soulflame", "tier": 6, "name": "炼狱烈焰", "base": "#ff6a1a", "sparkle": "#ffdd57", "style": "soulflame", "icon": "♨", "baseRate": 18 },
    { "index": 136, "id": "t6_thunder", "tier": 6, "name": "苍穹雷霆", "base": "#59c3ff", "sparkle": "#e8f8ff", "style": "thunder", "icon": "⚡", "baseRate": 16 },
    { "index": 137, "id": "t6_ice", "tier": 6, "name": "极寒冰魄", "base": "#80e8ff", "sparkle": "#ffffff", "style": "ice", "icon": "❄", "baseRate": 15 },
    { "index": 138, "id": "t7_prism", "tier": 7, "name": "万象棱彩", "base": "#b28dff", "sparkle": "#ffffff", "style": "prism", "icon": "◇", "baseRate": 16 },
    { "index": 139, "id": "t7_nebula", "tier": 7, "name": "无垠星河", "base": "#8f5bff", "sparkle": "#4cf3ff", "style": "nebula", "icon": "✺", "baseRate": 18 }
  ]
}/* INK_RULES_END */);

deepFreeze(INK_CATALOG);

const tierMeta = (tier, label, color) => Object.freeze({ tier, code: `T${tier}`, label, rank: `T${tier}`, color });

export const TIER_META = Object.freeze({
  1: tierMeta(1, '微晶鳞光', '#8ecae6'),
  2: tierMeta(2, '深海荧光', '#31ffcb'),
  3: tierMeta(3, '星芒呼吸', '#ffd276'),
  4: tierMeta(4, '流光碎金', '#ffad5a'),
  5: tierMeta(5, '灵幻具象', '#ff78b0'),
  6: tierMeta(6, '神兽附魔', '#ff5d47'),
  7: tierMeta(7, '棱彩海皇', '#c084ff'),
});

// Always usable and never counted as ink.
const freeColor = (index, id, name, hex) => Object.freeze({ index, id, name, hex });

export const FREE_PALETTE = Object.freeze([
  freeColor(1, 'free_black', 'Black', '#181c20'),
  freeColor(2, 'free_white', 'White', '#ffffff'),
  freeColor(3, 'free_red', 'Red', '#ef4444'),
  freeColor(4, 'free_yellow', 'Yellow', '#facc15'),
  freeColor(5, 'free_blue', 'Blue', '#3b82f6'),
  freeColor(6, 'free_orange', 'Orange', '#f97316'),
  freeColor(7, 'free_green', 'Green', '#22c55e'),
  freeColor(8, 'free_cyan', 'Cyan', '#06b6d4'),
  freeColor(9, 'free_purple', 'Purple', '#a855f7'),
  freeColor(10, 'free_pink', 'Pink', '#f472b6'),
]);

export const INK_BY_ID = Object.freeze(Object.fromEntries(INK_CATALOG.inks.map((ink) => [ink.id, ink])));
export const INK_BY_INDEX = Object.freeze(Object.fromEntries(INK_CATALOG.inks.map((ink) => [ink.index, ink])));

export const INKS_BY_TIER = Object.freeze(
  Object.fromEntries(
    [1, 2, 3, 4, 5, 6, 7].map((tier) => [tier, Object.freeze(INK_CATALOG.inks.filter((ink) => ink.tier === tier))]),
  ),
);

// Packs never yield a tier above this one; the tiers above are shown as
// coming soon.
export const ACTIVE_MAX_TIER = INK_CATALOG.maxActiveTier ?? 3;

export function isTierComingSoon(tier) {
  return Number(tier) > ACTIVE_MAX_TIER;
}

// A catalog id stays itself, an earlier name becomes its catalog id, and
// anything else is no ink.
export function normalizeInkId(id) {
  if (typeof id !== 'string') return null;
  if (Object.hasOwn(INK_BY_ID, id)) return id;
  if (Object.hasOwn(INK_CATALOG.legacyMap, id)) return INK_CATALOG.legacyMap[id];
  return null;
}

// A bag saved under earlier names, or with amounts stored as text, becomes
// a bag of catalog ids with positive finite amounts; names that meet add up.
export function migrateInkBag(rawBag = {}) {
  const bag = {};
  if (!rawBag || typeof rawBag !== 'object') return bag;
  for (const [name, raw] of Object.entries(rawBag)) {
    const id = normalizeInkId(name);
    const amount = Number(raw);
    if (!id || !Number.isFinite(amount) || !(amount > 0)) continue;
    bag[id] = (bag[id] ?? 0) + amount;
  }
  return bag;
}

// How strongly an ink's effect shows, from the share of the fish it covers.
export function classifyCoverage(pixels, totalFishPixels) {
  if (!(pixels > 0) || !(totalFishPixels > 0)) return { level: 'none', ratio: 0, boost: 0 };
  const t = INK_CATALOG.coverageThresholds;
  const ratio = pixels / totalFishPixels;
  if (ratio >= t.awakeningMinRatio && pixels >= t.awakeningMinPx) return { level: 'awakening', ratio, boost: 1.4 };
  if (ratio >= t.localMinRatio) return { level: 'local', ratio, boost: 1.15 };
  if (ratio >= t.accentMinRatio && pixels >= t.accentMinPx) return { level: 'accent', ratio, boost: 1.0 };
  return { level: 'trace', ratio, boost: 0.6 };
}
