// What the tank wants to show of the catalog fish the vault holds: the
// roster rows read against the catalog, bounded by what the tank's tier
// holds, each with the body, tint, size and glow it swims with. Pure; the
// school and the doodle skins do the drawing.
import { getSpeciesById, getTankTier, getVariantById, tierForTank, RARITIES } from '../game/catalog.js';
import { rendererPreset } from '../game/store/roster.js';
import { DRAWN_LENGTH, SPECIES_PRESETS } from '../fish-lab/fish-presets.js';

export function catalogKey(id) {
  return JSON.stringify(['catalog', id]);
}

// The body each renderer preset of a roster row swims with: the school's
// key and the body's own stiffness, sheen and draw order. A ranchu is a
// betta's loose, slow body with a little less sheen.
const BODIES = Object.freeze({
  tetra: Object.freeze({ key: 'tetra', body: SPECIES_PRESETS.tetra }),
  betta: Object.freeze({ key: 'betta', body: SPECIES_PRESETS.betta }),
  ranchu: Object.freeze({ key: 'betta', body: Object.freeze({ ...SPECIES_PRESETS.betta, id: 'ranchu', iridescence: 0.3, renderOrder: 14 }) }),
});

// Size on the drawn fish's length, by rarity: rarer specimens are larger.
export const CATALOG_SCALE = Object.freeze({ common: 0.48, rare: 0.7, epic: 0.8, legendary: 0.92 });

// The glow each effect of a row gives the skin (the fish program's codes).
export const EFFECT_CODES = Object.freeze({ none: 0, aura: 1, gold: 2, prism_trail: 3, gold_trail: 4, rainbow_trail: 5 });

const HEX_COLOUR = /^#[0-9a-f]{6}$/i;

// The body of a row's preset, or null for one the renderer does not know.
// Commons swim as tetras under their own silhouette's name.
export function catalogBody(preset, species) {
  if (Object.hasOwn(BODIES, preset)) return BODIES[preset];
  if (species?.rarity === 'common' && preset === species.silhouetteType) return BODIES.tetra;
  return null;
}

// How many catalog fish the tank of a tier holds (the mini tank's count
// for a tier not known yet).
export function catalogCapacity(tier) {
  return getTankTier(tierForTank(tier) ?? 'mini')?.capacity ?? 0;
}

// The row read against the catalog, or null when its fish is not one the
// catalog knows. The row's own preset, tint and effect are kept when they
// are well formed, else the catalog's own are used.
function readRow(row) {
  if (row === null || typeof row !== 'object') return null;
  const id = row.id;
  if (typeof id !== 'string' || id.trim() === '') return null;
  const species = getSpeciesById(row.speciesId);
  const variant = getVariantById(row.variantId);
  if (!species || !variant || !RARITIES.includes(species.rarity)) return null;
  const preset = typeof row.species === 'string' ? row.species : rendererPreset(species);
  const tint = typeof row.tint === 'string' && HEX_COLOUR.test(row.tint) ? row.tint.toLowerCase() : species.palette[0];
  const vfx = typeof row.vfx === 'string' && Object.hasOwn(EFFECT_CODES, row.vfx) ? row.vfx : 'none';
  return { id, species, variant: variant.id, preset, tint, vfx };
}

// Catalog fish in the tank, in roster order, at most `capacity` of them.
// Rows the catalog does not know, and a second row of the same id, are
// left out.
export function wantedCatalogFish(roster, capacity) {
  const out = [];
  const seen = new Set();
  for (const row of Array.isArray(roster) ? roster : []) {
    if (out.length >= capacity) break;
    const read = readRow(row);
    if (!read || seen.has(read.id)) continue;
    seen.add(read.id);
    const { id, species, variant, preset, tint, vfx } = read;
    out.push(
      Object.freeze({
        key: catalogKey(id),
        signature: JSON.stringify([species.id, variant, preset, tint, vfx]),
        record: Object.freeze({ id, species, variant }),
        catalog: true,
        small: species.schooling === true,
        schooling: species.schooling === true,
        body: catalogBody(preset, species),
        preset,
        speciesId: species.id,
        rarity: species.rarity,
        scale: CATALOG_SCALE[species.rarity],
        zone: species.zone,
        tint,
        effect: EFFECT_CODES[vfx],
      }),
    );
  }
  return out;
}

// The body a catalog fish swims with: the row's body at the drawn fish's
// length, with its doodle's aspect. Only the rarer specimens keep a sheen.
export function catalogPreset(body, aspect, rarity) {
  const skinAspect = Number.isFinite(aspect) && aspect > 0 ? aspect : body.aspect;
  return { ...body, stiffness: [...body.stiffness], length: DRAWN_LENGTH, aspect: skinAspect, iridescence: rarity === 'common' ? 0 : body.iridescence };
}
