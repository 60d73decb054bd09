// Doodle drawings of the catalog fish as SVG markup: flat marker strokes in
// a 240 × 166 view box, from the silhouette table and the colour rules of
// the variant. Every drawing numbers its own gradient and clip path so
// several can share a page.
import { escapeHtml } from '../lib/escape-html.js';
import { speciesIndex } from './catalog.js';
import {
  HIGHLIGHT,
  OUTLINE,
  OUTLINE_WIDTH,
  cornerSparkles,
  eyesMarkup,
  mouthMarkup,
  ornamentsMarkup,
  speciesDetails,
  variantSwatch,
} from './gacha-ui/parts.js';
import { FACING_RIGHT, SILHOUETTES } from './gacha-ui/silhouettes.js';

export { FACING_RIGHT };

const VARIANT_COLOURS = Object.freeze({ gilded: ['#ffc134', '#a85818'], heterochromatic: ['#ff5361', '#18f6ed'] });
const WASH_STOPS = Object.freeze({
  empress: ['#c9fff1', '#b5d8ff', '#d7b4ff', '#ffd1f0'],
  holy: ['#fffbe0', '#ffe27a', '#f5b544', '#d98a2b'],
  legendary: ['#fff3fb', '#d9ecff', '#e6dbff', '#ffe9c7'],
});
const QUESTION = 'M106 68C106 52 134 52 134 68C134 80 120 80 120 94';
const CREAM = '#fffaf0';

let serial = 0;
const nextId = () => `mr-doodle-${++serial}`;

const COLOUR = /^#[0-9a-f]{6}$/i;
const colourOr = (value, fallback) => (typeof value === 'string' && COLOUR.test(value) ? value : fallback);

function silhouetteOf(type) {
  return typeof type === 'string' && Object.hasOwn(SILHOUETTES, type) ? SILHOUETTES[type] : SILHOUETTES.tetra;
}

function washStops(species, base, accent) {
  if (species.silhouetteType === 'empress' || species.silhouetteType === 'holy') return WASH_STOPS[species.silhouetteType];
  if (species.rarity === 'legendary') return WASH_STOPS.legendary;
  return [CREAM, base, accent];
}

function gradient(id, stops) {
  const last = stops.length - 1;
  const marks = stops.map((colour, i) => `<stop offset="${((i / last) * 100).toFixed(0)}%" stop-color="${colour}"/>`).join('');
  return `<linearGradient id="${id}" x1="0" y1="0" x2="1" y2="1">${marks}</linearGradient>`;
}

function svgOpen(species, turn, inner) {
  const label = typeof species.name === 'string' ? ` aria-label="${escapeHtml(species.name)}"` : '';
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 240 166" role="img"${label} stroke-linejoin="round" stroke-linecap="round">` +
    `<g transform="rotate(${turn} 120 83)">${inner}</g></svg>`
  );
}

// species: a catalog entry; variant: a variant id. locked draws the
// silhouette only; texture is the plain drawing a fish skin is made from.
export function renderFishSVG(species, variant = 'standard', { locked = false, eyeRoll = false, texture = false } = {}) {
  if (!species || typeof species !== 'object') return '';
  const type = typeof species.silhouetteType === 'string' ? species.silhouetteType : 'tetra';
  const [body, fins, ink, eyes] = silhouetteOf(type);
  const index = Math.max(0, speciesIndex(species.id));
  const palette = Array.isArray(species.palette) ? species.palette : [];
  const inkColour = colourOr(palette[2], OUTLINE);
  const outline = `stroke="${OUTLINE}" stroke-width="${OUTLINE_WIDTH}"`;

  if (locked) {
    const turn = type === 'upside' ? 180 : (index % 7) - 3;
    return svgOpen(
      species,
      turn,
      `<path d="${fins}" fill="${inkColour}" ${outline}/><path d="${body}" fill="${inkColour}" ${outline}/>` +
        `<path d="${QUESTION}" fill="none" stroke="${HIGHLIGHT}" stroke-width="7"/><circle cx="120" cy="110" r="4.6" fill="${HIGHLIGHT}"/>`,
    );
  }

  const [base, accent] = VARIANT_COLOURS[variant] ?? [colourOr(palette[0], '#cccccc'), colourOr(palette[1], '#999999')];
  const turn = texture ? 0 : (type === 'upside' ? 180 : 0) + ((index * 7) % 11) - 5;
  const washed = species.rarity !== 'common' && variant !== 'gilded';
  const washId = nextId();
  const clipId = nextId();
  const bodyFill = washed ? `url(#${washId})` : base;
  const finFill = washed ? `url(#${washId})` : accent;
  const defs = `<defs>${washed ? gradient(washId, washStops(species, base, accent)) : ''}<clipPath id="${clipId}"><path d="${body}"/></clipPath></defs>`;
  const legendary = species.rarity === 'legendary' && !texture;
  const ornaments = legendary ? ornamentsMarkup(palette.filter((c) => COLOUR.test(c))) : '';
  return svgOpen(
    species,
    turn,
    defs +
      ornaments +
      `<path d="${fins}" fill="${finFill}" ${outline}/>` +
      `<path d="${body}" fill="${bodyFill}"/>` +
      `<g clip-path="url(#${clipId})">${variantSwatch(variant, accent)}${speciesDetails({ ...species, silhouetteType: type }, eyes, inkColour)}</g>` +
      `<path d="${body}" fill="none" ${outline}/>` +
      `<path d="${ink}" fill="none" stroke="${OUTLINE}" stroke-width="2.6"/>` +
      eyesMarkup({ silhouetteType: type }, variant, eyes, eyeRoll) +
      mouthMarkup(type, eyes, FACING_RIGHT.includes(type)) +
      (legendary ? cornerSparkles() : ''),
  );
}
