import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  SPECIES_CATALOG,
  SPECIES_ID_FROM_VAULT,
  VARIANTS,
  ZONES,
  getEffectiveVfx,
  getSpeciesById,
  getTankTier,
  getVariantById,
  isJelly,
  tierForTank,
} from '../../../web/game/catalog.js';
import { ZONES as RENDERER_ZONES } from '../../../web/fish-lab/fish-presets.js';

describe('species catalog', () => {
  test('36 species, grouped by rarity in catalog order', () => {
    const runs = [];
    for (const { rarity } of SPECIES_CATALOG) {
      if (runs.at(-1)?.[0] === rarity) runs.at(-1)[1] += 1;
      else runs.push([rarity, 1]);
    }
    assert.deepEqual(runs, [
      ['common', 16],
      ['rare', 10],
      ['epic', 6],
      ['legendary', 4],
    ]);
    assert.equal(new Set(SPECIES_CATALOG.map((s) => s.id)).size, 36);
    assert.ok(Object.isFrozen(SPECIES_CATALOG[0].palette) && Object.isFrozen(SPECIES_CATALOG[0].tags));
  });

  test('derived fields follow the rarity and the position within it', () => {
    const cases = [
      ['neon-tetra', 8, 'Tabula overtime', ['涂鸦怪鱼', '手绘墨线'], false],
      ['bubble-fish', 38, 'Tabula bubble', ['涂鸦怪鱼', '手绘墨线'], false],
      ['redwhite-koi', 30, 'Tabula classic koi', ['观赏标本', '周身光晕'], false],
      ['pea-puffer', 42, 'Tabula ingot', ['发光标本', '周身光晕'], false],
      ['crystal-jelly', 40, 'Tabula crystal', ['发光标本', '周身光晕'], true],
      ['fortune-koi', 72, 'Tabula koi', ['珍藏标本', '游光尾迹'], false],
    ];
    for (const [id, hours, latin, tags, jelly] of cases) {
      const species = getSpeciesById(id);
      assert.deepEqual(
        [species.growthHours, species.growthLabel, species.latinName, species.tags, species.jelly, species.exclusiveTier],
        [hours, `${hours} 小时`, latin, tags, jelly, null],
        id,
      );
    }
    assert.deepEqual(getSpeciesById('shy-shrimp').palette, ['#f4aa92', '#ffaec9', '#7a3d54']);
    assert.deepEqual(
      SPECIES_CATALOG.filter((s) => s.jelly).map((s) => s.id),
      ['bag-jelly', 'crystal-jelly', 'aurora-empress'],
    );
  });

  test('isJelly reads every field, lists flattened', () => {
    assert.equal(isJelly('a', ['b', ['Moon JELLY']]), true);
    assert.equal(isJelly('水母皇'), true);
    assert.equal(isJelly('jel', 'ly', null, undefined), false);
  });

  test('the vault ids name every species once', () => {
    assert.equal(Object.keys(SPECIES_ID_FROM_VAULT).length, 36);
    assert.deepEqual(new Set(Object.values(SPECIES_ID_FROM_VAULT)), new Set(SPECIES_CATALOG.map((s) => s.id)));
    assert.equal(SPECIES_ID_FROM_VAULT.overtime_fish, 'neon-tetra');
    assert.equal(SPECIES_ID_FROM_VAULT.fortune_koi, 'fortune-koi');
  });

  test('lookups answer undefined for names outside the tables', () => {
    for (const name of ['nope', '__proto__', 'constructor', 'toString', undefined, 7]) {
      assert.equal(getSpeciesById(name), undefined);
      assert.equal(getVariantById(name), undefined);
      assert.equal(getTankTier(name), undefined);
      assert.equal(tierForTank(name), undefined);
    }
  });

  test('the tank tiers map to catalog tiers and capacities; the zones are the renderer’s', () => {
    assert.deepEqual(
      ['mini', 'large', 'wallpaper'].map((tier) => getTankTier(tierForTank(tier)).capacity),
      [10, 25, 50],
    );
    assert.equal(ZONES, RENDERER_ZONES);
  });
});

describe('variants and effects', () => {
  test('weights and labels', () => {
    assert.deepEqual(
      VARIANTS.map((v) => [v.id, v.weight, v.label, v.badgeStyle]),
      [
        ['standard', 72, '标准', 'standard'],
        ['heterochromatic', 17, '异色', 'heterochromatic'],
        ['gilded', 8, '镀金', 'gilded'],
        ['rainbow', 3, '棱彩流光', 'rainbow'],
      ],
    );
  });

  test('the effect a variant gives each kind of base effect', () => {
    const base = { none: { vfx: 'none' }, aura: { vfx: 'aura' }, gold: { vfx: 'gold' }, trail: { vfx: 'prism_trail' }, unset: {} };
    const cases = [
      ['none', 'standard', 'none'],
      ['none', 'heterochromatic', 'aura'],
      ['aura', 'heterochromatic', 'aura'],
      ['none', 'gilded', 'gold'],
      ['aura', 'gilded', 'gold'],
      ['trail', 'gilded', 'prism_trail'],
      ['gold', 'rainbow', 'rainbow_trail'],
      ['trail', 'rainbow', 'prism_trail'],
      ['unset', 'standard', 'none'],
      ['unset', 'heterochromatic', 'aura'],
    ];
    for (const [kind, variant, expected] of cases) assert.equal(getEffectiveVfx(base[kind], variant), expected, `${kind}/${variant}`);
  });
});
