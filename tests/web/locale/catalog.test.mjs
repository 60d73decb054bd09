import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  catalogTagRows,
  fishNameRows,
  inkNameRows,
  rarityRows,
  tierFeatureRows,
  tierNameRows,
  variantNameRows,
  variantNoteRows,
} from '../../../web/locale/catalog.js';
import { INK_CATALOG } from '../../../web/fish-lab/ink-catalog.js';
import { rows } from '../../../web/locale.js';
import { raidMessageRows } from '../../../web/locale/raid.js';

const EN = 0;
const ZH_CN = 1;
const ZH_TW = 2;
const ES = 5;

const INK_IDS = [
  't1_pearl_aqua',
  't1_obsidian_gold',
  't1_obsidian_silver',
  't1_moon_white_gold',
  't1_cinnabar_gold',
  't1_rose_quartz',
  't1_mist_blue',
  't1_lilac_silver',
  't1_sage_gold',
  't1_champagne',
  't1_peach_cream',
  't1_glaze_teal',
  't2_neon_cyan',
  't2_neon_pink',
  't2_neon_lime',
  't2_neon_orange',
  't2_neon_violet',
  't2_neon_blue',
  't2_neon_yellow',
  't2_neon_coral',
  't3_starlight_gold',
  't3_star_cyan',
  't3_star_pink',
  't3_star_violet',
  't3_star_mint',
  't3_star_white',
  't4_gold_dust',
  't4_silver_stream',
  't4_rose_glitter',
  't4_aqua_shimmer',
  't5_sakura',
  't5_bubble',
  't5_coin',
  't5_firefly',
  't6_soulflame',
  't6_thunder',
  't6_ice',
  't7_prism',
  't7_nebula',
];

const FISH_IDS = [
  'neon-tetra',
  'zebra-danio',
  'ember-tetra',
  'long-legs',
  'pixel-block',
  'guppy',
  'white-cloud',
  'bronze-cory',
  'bag-jelly',
  'shy-shrimp',
  'ppt-pie',
  'coffee-fish',
  'panda-carp',
  'upside-down',
  'compass-fish',
  'bubble-fish',
  'porcelain-guppy',
  'pearl-gourami',
  'betta',
  'ram',
  'angelfish',
  'pearlscale',
  'redwhite-koi',
  'star-swallow',
  'mint-glasscat',
  'peach-lion',
  'gold-dragon',
  'discus',
  'crystal-jelly',
  'pea-puffer',
  'butterflyfish',
  'silver-arowana',
  'prism-koi',
  'holy-arowana',
  'aurora-empress',
  'fortune-koi',
];

const RARITIES = ['common', 'rare', 'epic', 'legendary'];
const VARIANTS = ['standard', 'heterochromatic', 'gilded', 'rainbow'];
const TIERS = ['mini', 'pro', 'ultra'];

const SIX_TEXT_TABLES = {
  inkNameRows: [inkNameRows, INK_IDS],
  fishNameRows: [fishNameRows, FISH_IDS],
  rarityRows: [rarityRows, RARITIES],
  variantNameRows: [variantNameRows, VARIANTS],
  variantNoteRows: [variantNoteRows, VARIANTS],
  tierNameRows: [tierNameRows, TIERS],
  catalogTagRows: [catalogTagRows, RARITIES],
};

// Characters that exist only in Simplified Chinese; a Traditional column
// holding one was copied instead of written.
const SIMPLIFIED_ONLY = /[鱼条画设这进显图层选择压纸时间开关灯龙击转换应数错误变颜线载删码贴级测试缩览蓝绿红黄闪银动态积块虾贝龟头脑网页为门们标]/u;
// Mainland terms where Taiwan usage differs.
const MAINLAND_TERMS = ['屏幕', '鼠标', '鼠標', '文件', '视频', '默认', '程序'];

const placeholders = (text) => (text.match(/\{[A-Za-z][A-Za-z0-9_]*\}/g) ?? []).sort().join(' ');

function checkRow(label, row) {
  assert.equal(row.length, 6, `${label}: six languages`);
  for (const [i, cell] of row.entries()) {
    assert.equal(typeof cell, 'string', `${label}[${i}]`);
    assert.ok(cell.trim().length > 0, `${label}[${i}] is empty`);
    assert.equal(cell, cell.trim(), `${label}[${i}] has outer blanks`);
  }
  const expected = placeholders(row[EN]);
  for (const [i, cell] of row.entries()) assert.equal(placeholders(cell), expected, `${label}[${i}] placeholders`);
  assert.doesNotMatch(row[ZH_TW], SIMPLIFIED_ONLY, `${label}: Traditional column holds a Simplified character`);
  for (const term of MAINLAND_TERMS) assert.ok(!row[ZH_TW].includes(term), `${label}: "${term}" in the Traditional column`);
  // Spanish opens questions and exclamations.
  if (row[ES].includes('?')) assert.ok(row[ES].includes('¿'), `${label}: Spanish question without ¿`);
  if (row[ES].includes('!')) assert.ok(row[ES].includes('¡'), `${label}: Spanish exclamation without ¡`);
}

describe('catalog tables', () => {
  test('every catalog id has a six-language row, in catalog order', () => {
    for (const [name, [table, ids]] of Object.entries(SIX_TEXT_TABLES)) {
      assert.deepEqual(Object.keys(table), ids, name);
      for (const id of ids) checkRow(`${name}.${id}`, table[id]);
    }
  });

  test('every ink of the ink catalog has a name row', () => {
    assert.deepEqual(
      Object.keys(inkNameRows),
      INK_CATALOG.inks.map((ink) => ink.id),
    );
  });

  test('tier features: two lines in each language', () => {
    assert.deepEqual(Object.keys(tierFeatureRows), TIERS);
    for (const tier of TIERS) {
      const languages = tierFeatureRows[tier];
      assert.equal(languages.length, 6, tier);
      for (const [i, lines] of languages.entries()) {
        assert.equal(lines.length, 2, `${tier}[${i}]`);
        for (const line of lines) assert.ok(typeof line === 'string' && line.trim(), `${tier}[${i}] has an empty line`);
      }
      // Each line, read across the languages, is one row of its own.
      for (const line of [0, 1])
        checkRow(
          `${tier} line ${line}`,
          languages.map((l) => l[line]),
        );
    }
  });

  test('catalog tags read as the catalog wording', () => {
    assert.deepEqual(
      RARITIES.map((r) => [catalogTagRows[r][EN], catalogTagRows[r][ZH_CN]]),
      [
        ['Doodle oddity', '涂鸦怪鱼'],
        ['Display specimen', '观赏标本'],
        ['Luminous specimen', '发光标本'],
        ['Keepsake specimen', '珍藏标本'],
      ],
    );
  });

  test('names differ between fish and between inks within a language', () => {
    for (const [name, table] of [
      ['fish', fishNameRows],
      ['ink', inkNameRows],
    ]) {
      for (let lang = 0; lang < 6; lang += 1) {
        const names = Object.values(table).map((row) => row[lang]);
        assert.equal(new Set(names).size, names.length, `${name} names repeat in column ${lang}`);
      }
    }
  });

  test('tables cannot be changed by a page', () => {
    for (const table of [inkNameRows, fishNameRows, tierFeatureRows, rows]) {
      assert.ok(Object.isFrozen(table));
      assert.ok(Object.values(table).every(Object.isFrozen));
    }
    assert.ok(Object.isFrozen(tierFeatureRows.mini[0]));
  });
});

// Rows written in two languages: every Chinese page reads the Chinese text,
// every other page the English one.
const RAID_MESSAGES = new Set(raidMessageRows.map(([key]) => key));

describe('general rows', () => {
  test('every row is six clean texts with matching placeholders', () => {
    for (const [key, row] of Object.entries(rows)) if (!RAID_MESSAGES.has(key)) checkRow(key, row);
  });

  test('the raid messages speak English and Chinese only, as the raid does', () => {
    for (const key of RAID_MESSAGES) {
      const [en, zh, zhTw, ja, ko, es] = rows[key];
      assert.ok(en.trim() && zh.trim(), key);
      assert.equal(placeholders(zh), placeholders(en), key);
      assert.deepEqual([zhTw, ja, ko, es], [zh, en, en, en], key);
    }
  });

  test('rows whose wording is fixed', () => {
    const cases = [
      ['pack', ['Pack', '卡包', '卡包', 'パック', '팩', 'Paquete']],
      ['browserCloseHint', ['Browser preview: the native desktop app exits Marevo directly.', '浏览器预览模式：原生桌面端将直接退出 Marevo。']],
      ['catInkBuffHint', ['Brambel connected: +30% typing ink progress', '已连接 Brambel：打字墨水进度 +30%']],
      ['packNote', ['One pack per 5,000 keystrokes · three fish per pack · {n} pending', '每键入 5,000 次获得一包 · 每包 3 条鱼 · 当前待拆 {n} 包']],
      ['catInkBuff', ['🐱 +30%', '🐱 +30%']],
    ];
    for (const [key, expected] of cases) assert.deepEqual(rows[key].slice(0, expected.length), expected, key);
  });

  test('product names stay as written in every language', () => {
    for (const key of ['browserCloseHint', 'catInkBuffHint', 'worldPoolAuthor']) {
      const name = rows[key][EN].includes('Brambel') ? 'Brambel' : 'Marevo';
      for (const cell of rows[key]) assert.ok(cell.includes(name), `${key}: ${cell}`);
    }
  });
});
