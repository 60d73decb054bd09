// Under English, Korean and Spanish nothing the pages put on the screen is
// Chinese: the locale rows of those languages, what the gallery's wallet bar,
// the update bar, the raid tab and the tank's raid badge show when rendered,
// and the string literals of the modules that put text on screen (apart from
// the texts sent to services, listed below with the reason).
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { raidCopy, raidNoticeTexts } from '../../../web/fish-raid-client.js';
import { panelMarkup } from '../../../web/fish-raid-panel/markup.js';
import { FIRST_SYNC } from '../../../web/fish-raid-panel/sync.js';
import { RAID_ERROR_CODES, panelText, raidErrorText } from '../../../web/fish-raid-panel/texts.js';
import { trialIntruder, trialTrophy } from '../../../web/fish-raid-panel/trial.js';
import { panelView } from '../../../web/fish-raid-panel/view.js';
import { createIntruderBadge } from '../../../web/fish-raid-tank/badge.js';
import { catalogTagRows, fishNameRows, rarityRows, tierFeatureRows, tierNameRows, variantNameRows, variantNoteRows } from '../../../web/locale/catalog.js';
import { failureKeyOf } from '../../../web/locale/failures.js';
import { INK_CATALOG, TIER_META } from '../../../web/fish-lab/ink-catalog.js';
import { DECOR } from '../../../web/game/decor.js';
import { languages, rows, text } from '../../../web/locale.js';
import {
  BAD_IMPORT_SIZE,
  BAG_TOO_SMALL,
  FISH_LIMIT_REACHED,
  FISH_TEMPLATES,
  INVALID_FISH,
  INVALID_PLANT,
  PLANT_LIMIT_REACHED,
  PLANT_TEMPLATES,
  STICKER_STAMPS,
} from '../../../web/fish-lab/draw-model.js';
import { workErrorText } from '../../../web/fish-lab/draw-board/work-errors.js';
import { STORE_ERRORS } from '../../../web/game/store.js';
import { storeError } from '../../../web/game/store/checks.js';
import { UNKNOWN_TIER, createErrorToast, sliders } from '../../../web/studio-session.js';
import { checkForUpdate } from '../../../web/studio-page/services/update-check.js';
import { createWalletBar } from '../../../web/studio-page/tabs/gallery/wallet-bar.js';
import { fakeDocument } from '../../support/fake-dom.mjs';

const WEB = fileURLToPath(new URL('../../../web/', import.meta.url));
const HAN = /\p{Script=Han}/u;
const LANGUAGES = ['en', 'ko', 'es'];
const NOW = 1_772_352_000_000;
const settle = () => new Promise((done) => setImmediate(done));

// Each language's own name stays as that language writes it.
const OWN_NAMES = new Set(['langZhCN', 'langZhTW']);

const hanIn = (texts) => texts.filter((text) => HAN.test(text));

describe('the locale rows of English, Korean and Spanish', () => {
  test('hold no Chinese text, apart from the names of the Chinese languages', () => {
    const tables = [rows, catalogTagRows, fishNameRows, rarityRows, tierNameRows, variantNameRows, variantNoteRows];
    for (const code of LANGUAGES) {
      const column = languages.indexOf(code);
      for (const table of tables) {
        for (const [key, row] of Object.entries(table)) {
          if (OWN_NAMES.has(key)) continue;
          assert.deepEqual(hanIn([row[column]].flat()), [], `${code}: ${key}`);
        }
      }
      for (const [tier, row] of Object.entries(tierFeatureRows)) assert.deepEqual(hanIn(row[column]), [], `${code}: tier ${tier}`);
    }
  });
});

// The raid tab with every part shown: the banner, an intruder, a missing
// fish, friends for each reason a dispatch is off, held and trial trophies,
// with the names the service left out.
function fullRaidState(code) {
  const friend = (patch) => ({ userId: 'u', displayName: '', online: true, busy: false, canRaid: true, fishCount: 2, ...patch });
  return {
    code: 'K7M2P9QX',
    friends: [friend({}), friend({ online: false }), friend({ busy: true }), friend({ canRaid: false })],
    sync: {
      ...FIRST_SYNC,
      catOnline: true,
      canDispatchToday: true,
      incomingRaid: { raidId: 'in', attackerName: '' },
      outgoingRaid: { raidId: 'out', remainingMs: 60000 },
      missingFish: [{ fishId: 'f1', fishName: '', holderName: '' }],
      heldTrophies: [{ stolenId: 's1', fishId: 'f2', fishName: '', originalOwnerName: '', stolenAt: NOW, highlightUntil: NOW + 1 }],
    },
    banner: { text: raidErrorText('network', '', code), alert: true },
    trial: { intruder: trialIntruder(NOW, code), trophies: [trialTrophy(NOW, code)] },
  };
}

describe('what the pages show under English, Korean and Spanish', () => {
  for (const code of LANGUAGES) {
    test(`${code}: the raid tab, its messages and the service's errors`, () => {
      const markup = panelMarkup(panelView(fullRaidState(code), { lang: code, now: NOW }));
      assert.doesNotMatch(markup, HAN);
      const idle = panelMarkup(panelView({ ...fullRaidState(code), friends: [], sync: { ...FIRST_SYNC } }, { lang: code, now: NOW }));
      assert.doesNotMatch(idle, HAN);
      const texts = Object.values(panelText(code)).map((entry) => entry('x'));
      texts.push(...RAID_ERROR_CODES.map((error) => raidErrorText(error, '', code)));
      const copy = raidCopy(code);
      texts.push(...Object.values(copy).map((entry) => (typeof entry === 'function' ? entry('x', 'y') : entry)));
      const notices = ['raid_caught', 'raid_failed_offline', 'raid_succeeded', 'fish_stolen', 'fish_returned'].map((type) => ({ type }));
      texts.push(...raidNoticeTexts(notices, code).map((notice) => notice.text));
      assert.deepEqual(hanIn(texts), []);
    });

    test(`${code}: the tank's intruder badge`, () => {
      const doc = fakeDocument();
      const badge = createIntruderBadge({ host: doc.body, tankEl: () => doc.body, lang: () => code, onCaught: () => {} });
      badge.sync({ raidId: 'r1', attackerName: '' });
      const shown = doc.getElementById('main-tank-intruder-cat');
      assert.deepEqual(hanIn([shown.textContent, shown.title]), []);
    });

    test(`${code}: the gallery's wallet bar after a draw`, async () => {
      const doc = fakeDocument();
      const wallet = { copper: 123456, gold: 12, silver: 34, remCopper: 56, fishSilverTickets: 1, fishMysticTickets: 1, starterFishDraws: 0 };
      const drawn = { pool: 'silver', inkId: 't1_mist_blue', isNew: true, inkTier: 1, inkLabel: 'T1 微晶鳞光墨水', wallet };
      const host = { invoke: async (name) => (name === 'wallet_get_state' ? wallet : drawn) };
      const bar = createWalletBar({
        doc,
        host,
        board: {},
        fail: () => {},
        visible: () => true,
        lang: () => code,
        timers: { setTimeout: () => 0, clearTimeout: () => {} },
      });
      doc.body.append(bar.element);
      assert.doesNotMatch(doc.body.textContent, HAN, 'before the first answer');
      bar.start();
      await settle();
      doc.getElementById('gallery-wallet-silver').click();
      await settle();
      assert.equal(doc.getElementById('gallery-wallet-toast').hidden, false);
      assert.doesNotMatch(doc.body.textContent, HAN);
    });

    test(`${code}: the stores' refusals on the board's line and on the error line`, (t) => {
      const refusals = [
        new RangeError(FISH_LIMIT_REACHED),
        new RangeError(PLANT_LIMIT_REACHED),
        new RangeError(BAG_TOO_SMALL),
        new TypeError(INVALID_FISH),
        new TypeError(INVALID_PLANT),
        new RangeError(BAD_IMPORT_SIZE),
        new Error(UNKNOWN_TIER),
        ...Object.values(STORE_ERRORS).map(storeError),
      ];
      const board = refusals.map((error) => workErrorText(error, (key) => text(key, code)));
      assert.deepEqual(hanIn(board), []);
      t.mock.method(console, 'error', () => {});
      // The error line reads the page's language from its address.
      const address = Object.getOwnPropertyDescriptor(globalThis, 'location');
      Object.defineProperty(globalThis, 'location', { value: { search: `?lang=${code}` }, configurable: true });
      t.after(() => (address ? Object.defineProperty(globalThis, 'location', address) : delete globalThis.location));
      const node = { hidden: true, textContent: '', addEventListener() {} };
      const toast = createErrorToast(node, 'Marevo: ');
      const shown = refusals.map((error) => {
        toast.show(error);
        return node.textContent;
      });
      toast.clear();
      assert.deepEqual(hanIn(shown), []);
    });

    test(`${code}: the update bar`, async () => {
      const doc = fakeDocument();
      for (const [tag, id] of [
        ['div', 'fish-update-bar'],
        ['span', 'fish-update-text'],
        ['button', 'fish-update-dl'],
      ]) {
        const node = doc.createElement(tag);
        node.id = id;
        doc.body.append(node);
      }
      const fetch = async () => ({ ok: true, status: 200, headers: { get: () => null }, text: async () => '{"version":"9.0.0"}' });
      await checkForUpdate({ doc, host: null, lang: () => code, settings: { version: '0.1.2', serviceOrigin: 'https://svc.example' }, fetch, storage: null });
      assert.match(doc.body.textContent, /9\.0\.0/);
      assert.doesNotMatch(doc.body.textContent, HAN);
    });
  }
});

// Han literals that are no screen text, by file: what the raid service is
// told, and programming errors thrown to the caller.
const NOT_SHOWN = Object.freeze({
  'fish-raid-client/identity.js': ['鱼缸主人'], // the display name sent with the heartbeat
  'studio-page/tabs/raid-tab.js': ['小鱼'], // the name of an unnamed fish, sent to the raid service
  'tank-page/raid.js': ['小鱼'], // the same, from the tank
  'tank-page/marevo-tank.js': ['onRipple 需要回调函数', 'setFishRoster 需要数组'], // misuse of the tank's element
  'game/decor-store/packs.js': ['鱼币不足。', '造景编号已用尽，无法再拆造景包。'], // refusals of buy(), which no page calls
});
// Files whose stores throw fixed sentences: the pages show each sentence as
// its failure row in their own language, so only sentences with a row may
// stand here (looked at by failureKeyOf below).
const THROWN_SENTENCES = new Set([
  'fish-lab/draw-model/stores.js',
  'fish-lab/draw-model/records.js',
  'fish-lab/draw-model/draw-helpers.js',
  'game/store/checks.js',
  'studio-session.js',
]);
// Built-in names the pages never show as they are: each page shows a row
// of the locale tables instead (the keys beside them, checked below).
const rowKey = (prefix, id) => `${prefix}_${id}`.replaceAll('-', '_');
const DATA_NAMES = Object.freeze({
  'fish-lab/ink-catalog.js': [
    ...INK_CATALOG.inks.map((ink) => [ink.name, rowKey('ink', ink.id)]),
    ...Object.values(TIER_META).map((meta) => [meta.label, rowKey('tier', meta.tier)]),
  ],
  'fish-lab/draw-model/templates.js': [
    ...[...FISH_TEMPLATES, ...PLANT_TEMPLATES].map((entry) => [entry.name, rowKey('template', entry.id)]),
    ...STICKER_STAMPS.map((stamp) => [stamp.name, rowKey('sticker', stamp.id)]),
  ],
  'game/decor.js': Object.values(DECOR).flatMap((piece) => [piece.name, piece.note].map((name) => [name, rowKey('decor', piece.kind)])),
  'studio-session.js': sliders.map((slider) => [slider.label, rowKey('water', slider.key)]),
});
// The catalog species and variants: no page names or describes them, the
// tank draws them without words.
const WORDLESS_FILES = new Set(['game/catalog.js', 'game/catalog/species-rows.js']);
// The folders whose modules show the studio's tabs, the gallery, the raid
// tab, the update bar, the board, the decor panel and the tank; the locale
// tables are looked at above.
const SCREEN_FILES = ['fish-lab', 'fish-raid-client', 'fish-raid-panel', 'fish-raid-tank', 'game', 'studio-page', 'tank-page'];
const SCREEN_MODULES = [
  'fish-raid-client.js',
  'fish-raid-panel.js',
  'fish-raid-tank.js',
  'fish-raid-overlay.js',
  'panel.js',
  'studio-session.js',
  'index.html',
  'panel.html',
];

function filesUnder(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? filesUnder(path) : [path];
  });
}

// The quoted texts of a module (comments dropped), or the text of a page
// outside its tags (the language picker's own names left out).
function literalsOf(path, source) {
  if (path.endsWith('.html')) {
    const body = source.replace(/<option value="(zh-CN|zh-TW|ja)">[^<]*<\/option>/g, '').replace(/<!--[\s\S]*?-->/g, '');
    return [...body.matchAll(/>([^<]+)</g)].map((match) => match[1].trim()).filter(Boolean);
  }
  const code = source.replace(/^\s*\/\/.*$/gm, '').replace(/\/\*[\s\S]*?\*\//g, '');
  return [...code.matchAll(/(['"`])((?:\\.|(?!\1)[^\\])*)\1/g)].map((match) => match[2]);
}

test('the modules that put text on screen hold no Chinese literal but what they send to services', () => {
  const paths = [...SCREEN_FILES.flatMap((dir) => filesUnder(join(WEB, dir))), ...SCREEN_MODULES.map((name) => join(WEB, name))];
  const found = {};
  for (const path of paths.filter((file) => /\.(js|html)$/.test(file))) {
    const name = relative(WEB, path).split('\\').join('/');
    const allowed = NOT_SHOWN[name] ?? [];
    const source = readFileSync(path, 'utf8');
    if (WORDLESS_FILES.has(name)) continue;
    const data = new Set((DATA_NAMES[name] ?? []).map(([text]) => text));
    const shownByRow = (text) => data.has(text) || (THROWN_SENTENCES.has(name) && failureKeyOf(text) !== null);
    const han = literalsOf(path, source).filter((text) => HAN.test(text) && !allowed.includes(text) && !shownByRow(text));
    if (han.length) found[name] = han;
  }
  assert.deepEqual(found, {});
});

test('every built-in name the pages leave unshown has the row they show instead', () => {
  const missing = Object.entries(DATA_NAMES).flatMap(([file, names]) =>
    names.filter(([, key]) => !Object.hasOwn(rows, key)).map(([, key]) => `${file}: ${key}`),
  );
  assert.deepEqual(missing, []);
});
