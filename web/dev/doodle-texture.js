// Development page for the catalog fish skins: builds the skin of a species
// and reports what a test needs to judge it, beside the drawing it came
// from. Every card drawing is also put on the page, through an SVG parser,
// so several drawings share one document.
import { SPECIES_CATALOG, VARIANTS, getSpeciesById } from '../game/catalog.js';
import { doodleTexture } from '../game/doodle-texture.js';
import { renderFishSVG } from '../game/gacha-ui.js';

const BINS = 48;

// Alpha summed down each column of a region, in BINS equal parts.
function columnProfile(context, x, y, width, height) {
  const { data } = context.getImageData(Math.floor(x), Math.floor(y), Math.ceil(width), Math.ceil(height));
  const w = Math.ceil(width);
  const h = Math.ceil(height);
  const bins = new Array(BINS).fill(0);
  for (let row = 0; row < h; row++) for (let col = 0; col < w; col++) bins[Math.min(BINS - 1, Math.floor((col / w) * BINS))] += data[(row * w + col) * 4 + 3];
  const total = bins.reduce((a, b) => a + b, 0) || 1;
  return bins.map((v) => v / total);
}

// The column profile of the drawing's own drawn part, unmirrored.
async function sourceProfile(species, variant) {
  const markup = renderFishSVG(species, variant, { texture: true }).replace('<svg', '<svg width="960" height="664"');
  const image = new Image();
  image.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(markup)}`;
  await image.decode();
  const canvas = document.createElement('canvas');
  canvas.width = 960;
  canvas.height = 664;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.drawImage(image, 0, 0);
  const { data } = context.getImageData(0, 0, 960, 664);
  let [left, right] = [960, -1];
  for (let i = 3; i < data.length; i += 4) {
    if (data[i] < 8) continue;
    const x = ((i - 3) / 4) % 960;
    left = Math.min(left, x);
    right = Math.max(right, x);
  }
  return columnProfile(context, left, 0, right - left + 1, 664);
}

// What the skin of a species holds: its texture's settings, the part of
// it that is drawn and how many pixels are.
async function skinOf(id, variant = 'standard') {
  const texture = await doodleTexture(getSpeciesById(id), variant);
  const skin = texture.image;
  const context = skin.getContext('2d', { willReadFrequently: true });
  const { data } = context.getImageData(0, 0, skin.width, skin.height);
  let drawn = 0;
  for (let i = 3; i < data.length; i += 4) if (data[i] >= 8) drawn += 1;
  texture.dispose();
  return {
    name: texture.name,
    width: skin.width,
    height: skin.height,
    colorSpace: texture.colorSpace,
    anisotropy: texture.anisotropy,
    uvBounds: texture.userData.uvBounds,
    drawn,
    context,
  };
}

// How far the skin's column profile is from the drawing's, as drawn and
// mirrored: the smaller one says which way the skin faces.
async function facing(id, variant = 'standard') {
  const { uvBounds, width, height, context } = await skinOf(id, variant);
  const [u0, , u1] = uvBounds;
  const placed = columnProfile(context, u0 * width, 0, (u1 - u0) * width, height);
  const source = await sourceProfile(getSpeciesById(id), variant);
  const distance = (a, b) => a.reduce((sum, v, i) => sum + Math.abs(v - b[i]), 0);
  return { asDrawn: distance(placed, source), mirrored: distance(placed, [...source].reverse()) };
}

async function describeSkin(id, variant) {
  const { context, ...facts } = await skinOf(id, variant);
  return facts;
}

// Ids in the page that are not unique, and references that leave their drawing.
function idFaults() {
  const ids = [...document.querySelectorAll('#cards [id]')].map((node) => node.id);
  const repeated = ids.filter((id, i) => ids.indexOf(id) !== i);
  const strays = [];
  for (const svg of document.querySelectorAll('#cards > svg')) {
    const own = new Set([...svg.querySelectorAll('[id]')].map((node) => node.id));
    for (const node of svg.querySelectorAll('[fill^="url("], [clip-path]')) {
      const fill = node.getAttribute('fill') ?? '';
      const ref = /url\(#([^)]+)\)/.exec(fill.startsWith('url(') ? fill : node.getAttribute('clip-path'))?.[1];
      if (!ref || !own.has(ref)) strays.push(ref);
    }
  }
  return { count: ids.length, repeated, strays };
}

function showCards() {
  const parser = new DOMParser();
  const cards = document.getElementById('cards');
  for (const species of SPECIES_CATALOG) {
    for (const variant of VARIANTS) {
      const doc = parser.parseFromString(renderFishSVG(species, variant.id), 'image/svg+xml');
      if (doc.querySelector('parsererror')) throw new Error(`${species.id}/${variant.id} does not parse`);
      cards.append(document.importNode(doc.documentElement, true));
    }
  }
}

// The message a skin without a drawing fails with.
const emptyFailure = () =>
  doodleTexture(null, 'standard').then(
    () => null,
    (error) => error.message,
  );

window.doodleCheck = { ready: false, error: null, describeSkin, facing, idFaults, emptyFailure, species: SPECIES_CATALOG.map((s) => s.id) };
try {
  showCards();
  window.doodleCheck.ready = true;
} catch (error) {
  window.doodleCheck.error = String(error?.stack ?? error);
}
