// The roster rows the tank's renderer is handed for the catalog fish.
import { getEffectiveVfx, getSpeciesById, getVariantById } from '../catalog.js';

const TETRA_BODIES = Object.freeze(['dragon', 'arowana', 'holy', 'swallow', 'tetra', 'glasscat']);
const RANCHU_BODIES = Object.freeze(['koi', 'goldfish', 'lion', 'ingot', 'galaxy']);
const TINTS = Object.freeze({ gilded: '#ffcc62', heterochromatic: '#c2a4ee' });

// The renderer's body for a species: commons keep their own silhouette.
export function rendererPreset(species) {
  const type = species.silhouetteType;
  if (species.rarity === 'common') return type;
  if (TETRA_BODIES.some((part) => type.includes(part))) return 'tetra';
  if (RANCHU_BODIES.some((part) => type.includes(part))) return 'ranchu';
  return 'betta';
}

// One row per fish whose species and variant the catalog knows; any other
// is left out rather than handed to the renderer half described.
export function toTankRoster(fishList) {
  if (!Array.isArray(fishList)) return [];
  const rows = [];
  for (const fish of fishList) {
    if (fish === null || typeof fish !== 'object') continue;
    const catalogSpecies = getSpeciesById(fish.speciesId);
    const variant = getVariantById(fish.variantId);
    if (!catalogSpecies || !variant) continue;
    rows.push({
      ...fish,
      catalogSpecies,
      variant,
      species: rendererPreset(catalogSpecies),
      tint: TINTS[variant.id] ?? catalogSpecies.palette[0],
      baseVfx: catalogSpecies.vfx,
      vfx: getEffectiveVfx(catalogSpecies, variant.id),
    });
  }
  return rows;
}
