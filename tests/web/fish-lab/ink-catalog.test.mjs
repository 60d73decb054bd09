import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import * as catalog from '../../../web/fish-lab/ink-catalog.js';

const {
  ACTIVE_MAX_TIER,
  FREE_PALETTE,
  INK_BY_ID,
  INK_BY_INDEX,
  INK_CATALOG,
  INKS_BY_TIER,
  TIER_META,
  classifyCoverage,
  isTierComingSoon,
  migrateInkBag,
  normalizeInkId,
} = catalog;

const moduleUrl = new URL('../../../web/fish-lab/ink-catalog.js', import.meta.url);
const moduleText = readFileSync(moduleUrl, 'utf8');

// The host's cut: first begin marker, then the first end marker after it.
function cutBlock(text) {
  const begin = text.indexOf('/* INK_RULES_BEGIN */');
  const end = text.indexOf('/* INK_RULES_END */', begin + 21);
  assert.ok(begin >= 0 && end > begin);
  return text.slice(begin + 21, end);
}

// A variant runs from a data address, where relative imports do not
// resolve: they are pointed at the module's own folder first.
async function importVariant(text) {
  const rooted = text.replace(/from '(\.\.?\/[^']+)'/g, (_, specifier) => `from '${new URL(specifier, moduleUrl)}'`);
  return import(`data:text/javascript;base64,${Buffer.from(rooted).toString('base64')}`);
}

test('the rules block is strict JSON equal to INK_CATALOG, members in order', () => {
  const block = JSON.parse(cutBlock(moduleText));
  assert.deepEqual(block, JSON.parse(JSON.stringify(INK_CATALOG)));
  assert.deepEqual(Object.keys(block), [
    'version',
    'logicalWidth',
    'logicalHeight',
    'standardFishPx',
    'bottleCapacity',
    'maxActiveTier',
    'tierWeights',
    'pity',
    'starterTiers',
    'unownedWeightMultiplier',
    'coverageThresholds',
    'legacyMap',
    'inks',
  ]);
  assert.deepEqual(block.tierWeights, [460, 260, 140, 80, 40, 16, 4]);
  assert.deepEqual(block.pity, { t3: 10, t5: 30, t6: 80, t6SoftStart: 65, t6SoftStepBps: 300, t7: 200 });
  assert.deepEqual(block.starterTiers, [1, 3]);
  assert.equal(block.bottleCapacity, 80000);
  // The markers sit right around the object handed to the freeze call.
  assert.match(moduleText, /Object\.freeze\(\/\* INK_RULES_BEGIN \*\/\{[\s\S]*\}\/\* INK_RULES_END \*\/\);/);
});

test('the ink list keeps the invariants the host relies on', () => {
  const { inks, legacyMap } = INK_CATALOG;
  assert.equal(inks.length, 39);
  inks.forEach((ink, i) => {
    assert.equal(ink.index, 101 + i);
    assert.ok(ink.id.startsWith(`t${ink.tier}`), ink.id);
    assert.deepEqual(Object.keys(ink), ['index', 'id', 'tier', 'name', 'base', 'sparkle', 'style', 'icon', 'baseRate']);
    assert.match(ink.base, /^#[0-9a-f]{6}$/);
    assert.match(ink.sparkle, /^#[0-9a-f]{6}$/);
  });
  assert.equal(new Set(inks.map((ink) => ink.id)).size, 39);
  assert.deepEqual(
    [1, 2, 3, 4, 5, 6, 7].map((t) => INKS_BY_TIER[t].length),
    [12, 8, 6, 4, 4, 3, 2],
  );
  for (const [name, id] of Object.entries(legacyMap)) {
    assert.equal(INK_BY_ID[name], undefined, name);
    assert.ok(INK_BY_ID[id], id);
  }
  assert.equal(INK_BY_INDEX[131].id, 't5_sakura');
  assert.equal(INK_BY_ID.t5_bubble.icon, '🫧');
  assert.deepEqual(
    INKS_BY_TIER[7].map((ink) => ink.id),
    ['t7_prism', 't7_nebula'],
  );
});

test('tier labels and the free palette', () => {
  assert.deepEqual(TIER_META[3], { tier: 3, code: 'T3', label: '星芒呼吸', rank: 'T3', color: '#ffd276' });
  assert.deepEqual(Object.keys(TIER_META), ['1', '2', '3', '4', '5', '6', '7']);
  assert.equal(FREE_PALETTE.length, 10);
  assert.deepEqual(FREE_PALETTE[0], { index: 1, id: 'free_black', name: 'Black', hex: '#181c20' });
  assert.deepEqual(FREE_PALETTE[9], { index: 10, id: 'free_pink', name: 'Pink', hex: '#f472b6' });
  assert.equal(normalizeInkId('free_red'), null);
});

test('every export is frozen, down to the inks', () => {
  for (const value of [
    FREE_PALETTE,
    FREE_PALETTE[3],
    TIER_META,
    TIER_META[7],
    INK_CATALOG,
    INK_CATALOG.inks,
    INK_CATALOG.inks[0],
    INK_CATALOG.pity,
    INK_CATALOG.legacyMap,
    INK_CATALOG.tierWeights,
    INK_BY_ID,
    INK_BY_INDEX,
    INKS_BY_TIER,
    INKS_BY_TIER[2],
  ]) {
    assert.ok(Object.isFrozen(value));
  }
  assert.throws(() => {
    'use strict';
    INK_CATALOG.inks[0].tier = 7;
  }, TypeError);
});

test('normalizeInkId takes catalog ids and earlier names exactly', () => {
  const cases = [
    ['t2_neon_cyan', 't2_neon_cyan'],
    ['glow', 't2_neon_cyan'],
    ['nebula', 't7_nebula'],
    ['t2_neon_cyan ', null],
    ['Glow', null],
    ['', null],
    ['toString', null],
    ['constructor', null],
    [null, null],
    [undefined, null],
    [113, null],
    [{}, null],
  ];
  for (const [input, expected] of cases) assert.equal(normalizeInkId(input), expected, String(input));
});

test('migrateInkBag keeps positive finite amounts under catalog ids', () => {
  const cases = [
    [{ glow: 100, t2_neon_cyan: '50', pearl: -3, nebula: Infinity, free_red: 5 }, { t2_neon_cyan: 150 }],
    [{ pearl: '12.5', t1_pearl_aqua: 0, sakura: 'lots', prism: NaN }, { t1_pearl_aqua: 12.5 }],
    [undefined, {}],
    [null, {}],
    ['glow', {}],
    [42, {}],
    [['t2_neon_cyan'], {}],
  ];
  for (const [bag, expected] of cases) assert.deepEqual(migrateInkBag(bag), expected, JSON.stringify(bag));
  assert.deepEqual(migrateInkBag(), {});
  const raw = { glow: 1 };
  assert.notEqual(migrateInkBag(raw), raw);
});

test('classifyCoverage picks the first level that holds', () => {
  const cases = [
    [16000, 20000, 'awakening', 1.4],
    [15999, 20000, 'local', 1.15],
    [12000, 20000, 'local', 1.15],
    [200, 10000, 'accent', 1.0],
    [199, 10000, 'trace', 0.6],
    [0, 100, 'none', 0],
    [5, 0, 'none', 0],
    [undefined, 100, 'none', 0],
    [10, -1, 'none', 0],
    [-5, 100, 'none', 0],
  ];
  for (const [pixels, total, level, boost] of cases) {
    const got = classifyCoverage(pixels, total);
    assert.equal(got.level, level, `${pixels}/${total}`);
    assert.equal(got.boost, boost);
    assert.equal(got.ratio, level === 'none' ? 0 : pixels / total);
  }
});

test('tiers above the active maximum are coming soon', () => {
  assert.equal(ACTIVE_MAX_TIER, 3);
  for (const [tier, soon] of [
    [3, false],
    ['3', false],
    [4, true],
    ['4', true],
    [7, true],
    [1, false],
  ]) {
    assert.equal(isTierComingSoon(tier), soon, String(tier));
  }
});

test('a block without maxActiveTier makes the pages treat tier 3 as the last active one', async () => {
  const without = moduleText.replace('"maxActiveTier": 3,\n', '');
  assert.notEqual(without, moduleText);
  const variant = await importVariant(without);
  assert.equal(variant.INK_CATALOG.maxActiveTier, undefined);
  assert.equal(variant.ACTIVE_MAX_TIER, 3);
  assert.equal(variant.isTierComingSoon(4), true);
  const five = await importVariant(moduleText.replace('"maxActiveTier": 3,', '"maxActiveTier": 5,'));
  assert.equal(five.isTierComingSoon(5), false);
  assert.equal(five.isTierComingSoon(6), true);
});
