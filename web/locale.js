// Page texts and the lookups every page module uses. Rows hold six texts in the order of `languages`.

import { deepFreeze } from './lib/freeze.js';
import { STORAGE_KEYS } from './lib/storage-keys.js';
import { boardRows } from './locale/board.js';
import { catalogTagRows, fishNameRows, inkNameRows, rarityRows, tierFeatureRows, tierNameRows, variantNameRows, variantNoteRows } from './locale/catalog.js';
import { decorRows } from './locale/decor.js';
import { failureKeyOf, failureRows, thrownSentence } from './locale/failures.js';
import { galleryRows } from './locale/gallery.js';
import { raidMessageRows, raidTabRows } from './locale/raid.js';
import { mergeRows } from './locale/rows.js';
import { studioRows } from './locale/studio.js';
import { tankRows } from './locale/tank.js';
import { updateBarRows } from './locale/update-bar.js';
import { walletRows } from './locale/wallet.js';

export const languages = Object.freeze(['en', 'zh-CN', 'zh-TW', 'ja', 'ko', 'es']);

// The rows of every page, then each ink colour's name under "ink_" + its id.
export const rows = deepFreeze(
  mergeRows([
    ['the tank rows', tankRows],
    ['the studio rows', studioRows],
    ['the board rows', boardRows],
    ['the decor rows', decorRows],
    ['the gallery rows', galleryRows],
    ['the wallet rows', walletRows],
    ['the update bar rows', updateBarRows],
    ['the raid messages', raidMessageRows],
    ['the raid tab rows', raidTabRows],
    ['the failure rows', failureRows],
    ['the ink names', Object.entries(inkNameRows).map(([id, row]) => [`ink_${id}`, row])],
  ]),
);

function columnOf(code) {
  const index = languages.indexOf(code);
  return index < 0 ? 0 : index;
}

// Own keys only: "constructor" or "toString" must not resolve to prototype members.
function rowOf(table, key) {
  return typeof key === 'string' && Object.hasOwn(table, key) ? table[key] : null;
}

function pick(row, code) {
  const value = row[columnOf(code)];
  return value === undefined ? row[0] : value;
}

export function systemLanguage(raw) {
  const lower = String(raw ?? '')
    .trim()
    .toLowerCase();
  if (lower === 'zh' || lower.startsWith('zh-')) {
    return /^(hant|tw|hk|mo)(-|$)/.test(lower.slice(3)) ? 'zh-TW' : 'zh-CN';
  }
  const base = lower.split('-')[0];
  return languages.includes(base) ? base : 'en';
}

function queryLanguage(query) {
  if (query == null) return null;
  const params = typeof query.get === 'function' ? query : new URLSearchParams(String(query));
  const value = params.get('lang');
  return value ? value : null;
}

function storedLanguage(storage) {
  try {
    const store = storage === undefined ? globalThis.localStorage : storage;
    const value = store ? store.getItem(STORAGE_KEYS.language) : null;
    return typeof value === 'string' && value ? value : null;
  } catch {
    return null;
  }
}

export function resolveLanguage(given) {
  const options = given ?? {};
  const query = 'query' in options ? options.query : globalThis.location?.search;
  const navigatorLanguage = 'navigatorLanguage' in options ? options.navigatorLanguage : globalThis.navigator?.language;
  // Reading storage lazily: merely touching localStorage can throw in locked-down pages.
  const requested = queryLanguage(query) ?? storedLanguage('storage' in options ? options.storage : undefined);
  if (requested !== null) return languages.includes(requested) ? requested : systemLanguage(requested);
  return systemLanguage(navigatorLanguage || 'en');
}

// Placeholders in braces take the values of `vars` by name; a name
// without a value stays as written.
export function text(key, code, vars) {
  const row = rowOf(rows, key);
  const template = row ? pick(row, code) : key;
  if (!vars || typeof vars !== 'object') return template;
  return template.replace(/\{(\w+)\}/g, (whole, name) => (Object.hasOwn(vars, name) ? String(vars[name]) : whole));
}

// The text, in the language of `code`, of a failure thrown with one of the
// stores' fixed sentences; null for any other failure.
export function failureText(error, code) {
  const key = failureKeyOf(thrownSentence(error));
  return key === null ? null : text(key, code);
}

// Whether the table has a name for `id` under `prefix`, as localizedId reads it.
export const hasLocalizedId = (prefix, id) => rowOf(rows, `${prefix}_${id}`.replaceAll('-', '_')) !== null;

export function localizedId(prefix, id, code) {
  const key = `${prefix}_${id}`.replaceAll('-', '_');
  return rowOf(rows, key) ? text(key, code) : String(id).replace(/[-_]/g, ' ');
}

const COPY_ATTRIBUTES = Object.freeze([
  ['data-copy-title', 'title'],
  ['data-copy-aria', 'aria-label'],
  ['data-copy-placeholder', 'placeholder'],
]);

export function applyCopy(root = globalThis.document, code = 'en') {
  if (!root || typeof root.querySelectorAll !== 'function') return;
  const selector = '[data-copy], [data-copy-title], [data-copy-aria], [data-copy-placeholder]';
  for (const element of root.querySelectorAll(selector)) {
    const key = element.getAttribute('data-copy');
    if (key) element.textContent = text(key, code);
    for (const [source, target] of COPY_ATTRIBUTES) {
      const attributeKey = element.getAttribute(source);
      if (attributeKey) element.setAttribute(target, text(attributeKey, code));
    }
  }
}

export function catalogName(id, code, fallback = '') {
  const row = rowOf(fishNameRows, id);
  return row ? pick(row, code) : fallback;
}

const DESCRIBE = Object.freeze({
  en: (name, rarity) => `${name} is a hand-drawn ${rarity ?? 'aquarium'} specimen with a story of its own.`,
  ja: (name, rarity) => `${name}は${rarity ?? '水槽'}の手描き標本。水の中で小さな物語を紡ぎます。`,
  ko: (name, rarity) => `${name}은(는) 저마다의 이야기를 가진 손그림 ${rarity ?? '어항'} 표본이에요.`,
  es: (name, rarity) => `${name} es un ejemplar ${rarity ?? 'de acuario'} dibujado a mano, con su propia historia.`,
});

export function catalogDescription(species, code) {
  const entry = species ?? {};
  if (code === 'zh-CN' || code === 'zh-TW') {
    return typeof entry.description === 'string' ? entry.description : '';
  }
  const name = catalogName(entry.id, code, entry.name ?? entry.id ?? '');
  const rarityRow = rowOf(rarityRows, entry.rarity);
  const rarity = rarityRow ? pick(rarityRow, code) : undefined;
  const describe = Object.hasOwn(DESCRIBE, code) ? DESCRIBE[code] : DESCRIBE.en;
  return describe(name, rarity);
}

export function catalogTag(species, code) {
  const row = rowOf(catalogTagRows, species?.rarity);
  return row ? pick(row, code) : '';
}

export function variantName(id, code) {
  const row = rowOf(variantNameRows, id);
  return row ? pick(row, code) : id;
}

export function variantDescription(id, code) {
  const row = rowOf(variantNoteRows, id);
  return row ? pick(row, code) : '';
}

export function tierName(id, code, fallback = '') {
  const row = rowOf(tierNameRows, id);
  return row ? pick(row, code) : fallback;
}

export function tierFeatures(id, code) {
  const row = rowOf(tierFeatureRows, id);
  return row ? [...pick(row, code)] : [];
}
