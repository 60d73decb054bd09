// The catalog of doodle fish: species with their derived fields, variants,
// the starter pack's settings, the catalog tank tiers, and the maps from
// the vault's ids to the catalog's.
import { deepFreeze } from '../lib/freeze.js';
import { SPECIES_ROWS } from './catalog/species-rows.js';

export { ZONES } from '../fish-lab/fish-presets.js';

export const RARITIES = Object.freeze(['common', 'rare', 'epic', 'legendary']);
const RARITY_TAGS = Object.freeze(['涂鸦怪鱼', '观赏标本', '发光标本', '珍藏标本']);
const GROWTH_BASE = Object.freeze([8, 18, 36, 60]);

// True when any of the fields (lists are flattened) names a jellyfish.
export function isJelly(...fields) {
  const text = fields
    .flat(Infinity)
    .map((field) => (field === null || field === undefined ? '' : String(field)))
    .join(' ');
  return /jelly/i.test(text) || text.includes('水母');
}

function effectTag(vfx) {
  if (vfx.endsWith('_trail')) return '游光尾迹';
  return vfx === 'none' ? '手绘墨线' : '周身光晕';
}

function speciesEntries() {
  const seen = new Map();
  return SPECIES_ROWS.map(([id, , rarity, name, silhouetteType, palette, vfx, zone, schooling, description]) => {
    const r = RARITIES.indexOf(rarity);
    const i = seen.get(rarity) ?? 0;
    seen.set(rarity, i + 1);
    const growthHours = GROWTH_BASE[r] + i * (rarity === 'legendary' ? 4 : 2);
    return {
      id,
      name,
      zone,
      schooling,
      jelly: isJelly(id, name, silhouetteType),
      latinName: `Tabula ${silhouetteType.replaceAll('-', ' ')}`,
      rarity,
      growthHours,
      growthLabel: `${growthHours} 小时`,
      tags: [RARITY_TAGS[r], effectTag(vfx)],
      description,
      silhouetteType,
      palette: palette.split(' '),
      exclusiveTier: null,
      vfx,
    };
  });
}

export const SPECIES_CATALOG = deepFreeze(speciesEntries());

export const VARIANTS = deepFreeze(
  [
    ['standard', 72, '标准', '原汁原味的手绘配色。'],
    ['heterochromatic', 17, '异色', '换了一身撞色，带一圈微光。'],
    ['gilded', 8, '镀金', '通身镀金，戴上了墨镜。'],
    ['rainbow', 3, '棱彩流光', '七彩条纹，身后拖着流光。'],
  ].map(([id, weight, label, description]) => ({ id, weight, label, badgeStyle: id, description })),
);

// The effect a fish shows: the species' own, raised by its variant.
export function getEffectiveVfx(species, variantId) {
  const base = species?.vfx || 'none';
  const trail = base.endsWith('_trail');
  if (variantId === 'rainbow') return trail ? base : 'rainbow_trail';
  if (variantId === 'gilded') return trail ? base : 'gold';
  if (variantId === 'heterochromatic' && base === 'none') return 'aura';
  return base;
}

export const PACK_CONFIG = deepFreeze({
  freshwater_starter: {
    id: 'freshwater_starter',
    label: '淡水新手卡包',
    typingTarget: 5000,
    packSize: 3,
    rarityWeights: { common: 70, rare: 23, epic: 6, legendary: 1 },
    pityThresholds: { rare: 10, epic: 25, legendary: 60 },
  },
});

export const TANK_TIERS = deepFreeze({
  mini: { id: 'mini', capacity: 10 },
  pro: { id: 'pro', capacity: 25 },
  ultra: { id: 'ultra', capacity: 50 },
});

// The catalog tier of each tank tier of the host.
export const TANK_TIER_OF = deepFreeze({ mini: 'mini', large: 'pro', wallpaper: 'ultra' });

// The vault's ids and the catalog's.
export const SPECIES_ID_FROM_VAULT = deepFreeze(Object.fromEntries(SPECIES_ROWS.map(([id, vaultId]) => [vaultId, id])));
export const VARIANT_ID_FROM_VAULT = deepFreeze({ normal: 'standard', painted: 'heterochromatic', golden: 'gilded', prism: 'rainbow' });

const SPECIES_BY_ID = new Map(SPECIES_CATALOG.map((species, index) => [species.id, { species, index }]));
const VARIANT_BY_ID = new Map(VARIANTS.map((variant) => [variant.id, variant]));

const own = (table, key) => (typeof key === 'string' && Object.hasOwn(table, key) ? table[key] : undefined);

export const getSpeciesById = (id) => SPECIES_BY_ID.get(id)?.species;
export const getVariantById = (id) => VARIANT_BY_ID.get(id);
export const getTankTier = (id) => own(TANK_TIERS, id);
// The species' position in the catalog, -1 for one not in it.
export const speciesIndex = (id) => SPECIES_BY_ID.get(id)?.index ?? -1;
export const speciesFromVault = (vaultId) => own(SPECIES_ID_FROM_VAULT, vaultId);
export const variantFromVault = (vaultId) => own(VARIANT_ID_FROM_VAULT, vaultId);
export const tierForTank = (tankTier) => own(TANK_TIER_OF, tankTier);
