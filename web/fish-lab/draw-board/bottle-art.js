// The two-dimensional ink bottle the board and the gallery show when the
// 3D bottles are not there: a 64 x 66 picture with the tier's glass, a cap
// in the tier colour, the ink's gradient as the liquid and the tier's
// glints. The markup is made only from the catalog's own values and parsed
// as SVG, never as HTML.
import { INK_BY_ID, INK_CATALOG, TIER_META, normalizeInkId } from '../ink-catalog.js';
import { escapeHtml } from '../../lib/escape-html.js';

const CAPACITY = INK_CATALOG.bottleCapacity;
const HEX = /^#[0-9a-f]{6}$/i;
const SAFE_ID = /^[a-z0-9_]{1,40}$/;
const SVG_NS = 'http://www.w3.org/2000/svg';

// The glass of each tier, in the 64 x 66 box; the body sits between about
// y 20 and y 58, which is where the liquid moves.
const GLASS = Object.freeze({
  1: 'M26 12h12v8c8 3 13 10 13 19 0 11-9 19-19 19S13 50 13 39c0-9 5-16 13-19z',
  2: 'M25 12h14v7c5 1 8 4 8 8v27c0 3-2 4-5 4H22c-3 0-5-1-5-4V27c0-4 3-7 8-8z',
  3: 'M26 12h12v8l12 10-4 28H18l-4-28 12-10z',
  4: 'M27 12h10v7c4 2 6 5 6 8 6 3 9 8 9 15 0 9-8 16-20 16s-20-7-20-16c0-7 3-12 9-15 0-3 2-6 6-8z',
  5: 'M26 12h12v7c9 1 14 6 14 14v17c0 5-4 8-9 8H21c-5 0-9-3-9-8V33c0-8 5-13 14-14z',
  6: 'M27 12h10v8c9 6 14 14 14 23 0 9-8 15-19 15s-19-6-19-15c0-9 5-17 14-23z',
  7: 'M26 12h12v8l16 16-22 22-22-22 16-16z',
});

// Glints of the higher tiers: small highlights on the glass.
const GLINTS = Object.freeze({
  1: '',
  2: '<ellipse cx="22" cy="30" rx="2" ry="6" fill="#ffffff" opacity="0.35"/>',
  3: '<path d="M44 26l1.5 3 3 1.5-3 1.5-1.5 3-1.5-3-3-1.5 3-1.5z" fill="#ffffff" opacity="0.8"/>',
  4: '<circle cx="21" cy="36" r="1.6" fill="#ffffff" opacity="0.7"/><circle cx="44" cy="44" r="1.2" fill="#ffffff" opacity="0.6"/>',
  5: '<ellipse cx="20" cy="32" rx="2" ry="5" fill="#ffffff" opacity="0.35"/>',
  6: '<path d="M20 44c2-6 6-9 6-14" stroke="#ffffff" stroke-width="1.2" fill="none" opacity="0.5"/>',
  7: '<path d="M32 22l4 14-4 14-4-14z" fill="#ffffff" opacity="0.3"/>',
});

let serial = 0;

const colour = (value, fallback) => (typeof value === 'string' && HEX.test(value) ? value : fallback);

const clampFill = (value) => {
  const n = Number(value);
  return Number.isFinite(n) ? Math.min(1, Math.max(0, n)) : 0;
};

// The liquid's offset in the box for a fill level.
export const liquidOffset = (fill) => 25 - 34 * clampFill(fill);

// The catalog entry behind an ink or an ink id; whatever else the caller's
// record holds is never read.
const catalogInk = (ink) => INK_BY_ID[normalizeInkId(typeof ink === 'string' ? ink : ink?.id)] ?? null;

// The markup of a full bottle of the ink, or null for an ink outside the
// catalog.
export function inkBottleMarkup(ink) {
  const entry = catalogInk(ink);
  if (!entry) return null;
  const tier = Number.isInteger(entry.tier) && GLASS[entry.tier] ? entry.tier : 1;
  const key = `${SAFE_ID.test(entry.id) ? entry.id : 'ink'}-${(serial += 1)}`;
  const base = colour(entry.base, '#7f8c99');
  const sparkle = colour(entry.sparkle, '#ffffff');
  const cap = colour(TIER_META[tier]?.color, '#9aa5b1');
  const glass = GLASS[tier];
  const medallion =
    tier === 5
      ? `<circle cx="32" cy="40" r="8" fill="#fff7fb" opacity="0.85" stroke="${cap}" stroke-width="1.5"/><text x="32" y="44" font-size="10" text-anchor="middle">${escapeHtml(entry.icon)}</text>`
      : '';
  return (
    `<svg xmlns="${SVG_NS}" viewBox="0 0 64 66" width="64" height="66" class="ink-bottle ink-bottle-t${tier}" aria-hidden="true">` +
    `<defs><linearGradient id="g-${key}" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="${sparkle}"/><stop offset="1" stop-color="${base}"/></linearGradient>` +
    `<clipPath id="c-${key}"><path d="${glass}"/></clipPath></defs>` +
    `<path d="${glass}" fill="#ffffff" fill-opacity="0.08"/>` +
    `<g clip-path="url(#c-${key})"><rect class="bottle-liquid" x="0" y="31" width="64" height="40" fill="url(#g-${key})" transform="translate(0 ${liquidOffset(1)})"/></g>` +
    `<path class="bottle-glass" d="${glass}" fill="none" stroke="#ffffff" stroke-opacity="0.65" stroke-width="1.5"/>` +
    `<rect class="bottle-cap" x="24" y="3" width="16" height="10" rx="2" fill="${cap}"/>` +
    GLINTS[tier] +
    medallion +
    `</svg>`
  );
}

// The bottle as an SVG element of `doc`, or null where the page cannot
// parse SVG (or the ink is not in the catalog).
export function inkBottle(ink, doc = globalThis.document) {
  const markup = inkBottleMarkup(ink);
  const Parser = doc?.defaultView?.DOMParser ?? globalThis.DOMParser;
  if (!markup || typeof Parser !== 'function' || !doc) return null;
  const parsed = new Parser().parseFromString(markup, 'image/svg+xml');
  const root = parsed?.documentElement;
  if (!root || root.localName !== 'svg' || parsed.getElementsByTagName('parsererror').length > 0) return null;
  return doc.importNode(root, true);
}

// What a bottle shows for a gallery row: its fill (a bottle with anything
// left shows at least 0.08), whether it is a locked silhouette and whether
// it is an empty keepsake.
export function bottleVisual(row) {
  const remaining = Number(row?.remainingPixels);
  const left = Number.isFinite(remaining) && remaining > 1e-9 ? remaining : 0;
  const owned = row?.unlocked === true;
  const emptied = Number(row?.emptiedCount) > 0;
  const fillLevel = left === 0 ? 0 : Math.max(0.08, Math.min(1, left / CAPACITY));
  return { fillLevel, locked: !owned && !emptied, emptyKeepsake: fillLevel === 0 && (owned || emptied) };
}

// The fill as a whole percentage: full is 100, anything less at most 99.
export function fillBucket(fill) {
  const f = clampFill(fill);
  return f === 1 ? 100 : Math.min(99, Math.round(f * 100));
}

// Sets a 2D bottle's liquid for a visual and marks its states.
export function updateBottleFallback(node, visual) {
  if (!node) return;
  const fill = clampFill(visual?.fillLevel);
  const liquid = node.querySelector?.('.bottle-liquid');
  liquid?.setAttribute('transform', `translate(0 ${liquidOffset(fill)})`);
  const classes = node.classList;
  classes?.toggle('is-dry', fill === 0);
  classes?.toggle('is-keepsake', visual?.emptyKeepsake === true);
  classes?.toggle('is-silhouette', visual?.locked === true);
}
