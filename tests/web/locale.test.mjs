import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { describe, test } from 'node:test';
import {
  applyCopy,
  catalogDescription,
  catalogName,
  catalogTag,
  languages,
  localizedId,
  resolveLanguage,
  rows,
  systemLanguage,
  text,
  tierFeatures,
  tierName,
  variantDescription,
  variantName,
} from '../../web/locale.js';
import {
  catalogTagRows,
  fishNameRows,
  inkNameRows,
  rarityRows,
  tierFeatureRows,
  tierNameRows,
  variantNameRows,
  variantNoteRows,
} from '../../web/locale/catalog.js';
import { CLOUD_LOCALE, cloudText } from '../../web/locale-cloud.js';
import { raidMessageRows } from '../../web/locale/raid.js';

const WEB_DIR = new URL('../../web/', import.meta.url);

// Files of web/ with this ending, as paths below it, the vendored
// libraries left out.
function webFiles(ending) {
  return readdirSync(WEB_DIR, { recursive: true })
    .map((name) => name.split('\\').join('/'))
    .filter((name) => name.endsWith(ending) && !name.startsWith('vendor/'));
}

const list = (csv) =>
  csv
    .split(',')
    .map((key) => key.trim())
    .filter(Boolean);

const GENERAL_KEYS = list(`emptyFish, emptyPlants, removeTank, editArt, deleteArt, confirmArt, smallFish, mediumFish, swayPlant,
stillPlant, fishSaved, plantSaved, artStored, fishNameFirst, plantNameFirst, paintFishFirst, paintPlantFirst, showLayer, outlineHint,
cover, wallExit, inTank, inStorage, placeTank, selectDecor, stowDecor, decorMap, arrangeDecor, stowAll, coinLabel, emptyDecor,
brushCount, brushKeys, brushGain, inkFeed, inkBrightness, inkSoft, inkStandard, inkVivid, inkTyping, inkPity, inkDaily, inkDailyDone,
inkRoll, inkStarter, inkTrial, inkGallery, galleryClose, galleryRotate, galleryViews, galleryHigh, galleryLow, galleryCollected,
galleryEmptied, galleryLifetime, galleryKeepsake, galleryFill, galleryWorks, galleryNoWorks, galleryUse, galleryTry, galleryBrowse,
galleryLocked, inkTry, inkTrialBlock, inkBalance, inkRewardNew, inkRewardRepeat, inkBridge, brushShort, brushDev, brushOpened,
brushKeep, brushLabel, brushNote, brush, eraser, fill, picker, line, ellipse, rect, undo, redo, clear, importPng, fishName, plantName,
fishSample, plantSample, myFish, myPlants, plantDraw, saveFish, joinWorldTank, inWorldTank, worldTankSending, worldTankOk,
worldTankFail, cancelDraw, stamps, colors, layers, work, hudStudio, hudWall, hudExit, hudClose, viewOrbit, viewDive, decorLayout,
decorShop, decorTitle, decorOpen, glow, pearl, starlight, sakura, prism, soulflame, nebula, guideDraw, guideBrushPack, openBrushPack,
guideBrushEdit, firstFishHint, powerMode, powerAuto, powerLimited, powerOff, language, auto, studio, draw, decor, tank, water, pack,
album, skip, next, done, launch, launchWarning, starter, starterReplay, openStarter, placed, placeHint, guideCat, guideWallpaper,
attach, catConnected, catMissing, studioTitle, minimize, maximize, restore, hideStudio, studioSections, coins, tankPosition, right,
center, clickThrough, display, fullscreen, wallpaper, wallpaperBacking, wallpaperPlaying, lighting, daylight, sunset, deepSea,
lightsOff, devAudit, drawHeading, creationMode, brushTemplate, texture, roundBrush, airbrush, crayon, stabilizer, off, soft, strong,
size, opacity, solid, hollow, outlineTemplate, closed, editImport, drawTools, basicTools, canvasWorkspace, zoom, fit100, fishTail,
swimDirection, fishHead, plantGuide, body, smallFishSchool, mediumFishCruise, headDirection, rightFacing, leftMirror, sway, inspector,
layerControl, lineLayer, colorLayer, showLine, showColor, stickerStamp, myArtwork, dropImport, colorBlack, colorWhite, colorRed,
colorYellow, colorBlue, colorOrange, colorGreen, colorCyan, colorPurple, colorPink, template_clown, template_gold, template_puffer,
template_slim, template_betta, template_koi, template_shark, template_jellyfish, template_octopus, template_turtle,
template_vallisneria, template_coral, template_mushroom, template_anemone, template_crystal, sticker_dot, sticker_smile,
sticker_angry, sticker_blush, sticker_crown, sticker_sunglasses, sticker_bow, sticker_star, sticker_heart, sticker_bubbles,
sticker_sparkle_eye, guideDrawFirst, guideDrawStep, guidePutInTank, guideDone, guideSkipDone, onboardingTank, panelAria, layer,
selectLanguage, langZhCN, langZhTW, drawCanvas, viewMode, tier_1, tier_2, tier_3, tier_4, tier_5, tier_6, tier_7, decorPanel,
decorStage, backGlass, frontGlass, quickAdjust, fineTune, selectedNow, dragHint, storeShort, rotateLeft, rotateRight, shrink, enlarge,
devCoins, common, rare, epic, legendary, decorPack, buyOpen, decor_seiryu_rock_s, decor_vallisneria_tuft, decor_river_pebbles,
decor_moss_ball, decor_azalea_driftwood, decor_red_rotala, decor_glass_diffuser, decor_coral_branch, decor_stone_lantern,
decor_glow_crystal, decor_pearl_clam, decor_cat_jade_statue, decor_drawn_plant, xPosition, zDepth, xLabel, zLabel, yawLabel,
scaleLabel, sandStonesPlants, threePieces, decorReveal, threePerPack, typingCoins, finishDecor, drawnPlant, closeDecor, errorAction,
errorCoins, errorSand, clearCanvas, previewWorkarea, tankViewport, tankQuickActions, windowControls, exitFullscreenEsc, miniTank,
largeTank, wallpaperTank, fishUnit, tankWallpaperNote, exitFullscreen, hideStudioPlaying, wallpaperHint, miniTankHint,
fullscreenHint, workareaHint, attachHere, expandPreview, browserMinimize, browserClose, typingFish, typingProgress, rarePity,
shortAlbum, shortTank, shortDecor, shortPack, dialogCollection, spaceTitle, tankFull, water_wave, water_speed, water_caustic,
water_reflection, water_rays, tankInteraction, plantCanvas, switchModeConfirm, transparentPixel, adjustDecor, speciesUnlocked,
variantBadges, rarityFilter, all, unlocked, locked, growthHours, tankCountShort, storageCountShort, currentTank, packEnvelope,
packRip, packContents, packOpen, packNote, revealProgress, flipCard, flipAll, browseCollection, backTank, newSpecies, newVariant,
placedInTank, actionClose, resultTitle, albumTitle, noPacks, decorSpecimen, flipOpen, flipLocked, glowFx, galleryCanvas,
operationFailed, importFailed, browserCloseHint, inkDrawsAria, noSpecimens, qaCatMock, comingSoon, catInkBuff, catInkBuffHint,
poolLikeToast, poolLikeToastMulti, confirmDeleteShort, clearAllFish, confirmClearAll, storageFull, unnamedFish, worldPoolAuthor,
tfHint, tfSize, tfFlip, tfFlipTitle, tfRotTitle, tfCutout, tfCutoutTitle, tfApply, tfCancel, cutoutDone, importTransformHint,
clearTrialInk, clearTrialDone, worldPool, worldPoolTitle,
poolOpenFailed`);

const INK_IDS = list(`t1_pearl_aqua, t1_obsidian_gold, t1_obsidian_silver, t1_moon_white_gold, t1_cinnabar_gold, t1_rose_quartz,
t1_mist_blue, t1_lilac_silver, t1_sage_gold, t1_champagne, t1_peach_cream, t1_glaze_teal, t2_neon_cyan, t2_neon_pink, t2_neon_lime,
t2_neon_orange, t2_neon_violet, t2_neon_blue, t2_neon_yellow, t2_neon_coral, t3_starlight_gold, t3_star_cyan, t3_star_pink,
t3_star_violet, t3_star_mint, t3_star_white, t4_gold_dust, t4_silver_stream, t4_rose_glitter, t4_aqua_shimmer, t5_sakura, t5_bubble,
t5_coin, t5_firefly, t6_soulflame, t6_thunder, t6_ice, t7_prism, t7_nebula`);

const FISH_IDS = list(`neon-tetra, zebra-danio, ember-tetra, long-legs, pixel-block, guppy, white-cloud, bronze-cory, bag-jelly,
shy-shrimp, ppt-pie, coffee-fish, panda-carp, upside-down, compass-fish, bubble-fish, porcelain-guppy, pearl-gourami, betta, ram,
angelfish, pearlscale, redwhite-koi, star-swallow, mint-glasscat, peach-lion, gold-dragon, discus, crystal-jelly, pea-puffer,
butterflyfish, silver-arowana, prism-koi, holy-arowana, aurora-empress, fortune-koi`);

const RARITY_IDS = ['common', 'rare', 'epic', 'legendary'];
const VARIANT_IDS = ['standard', 'heterochromatic', 'gilded', 'rainbow'];
const TIER_IDS = ['mini', 'pro', 'ultra'];

const CLOUD_KEYS = list(`cloudLocal, cloudLocalHint, cloudTitle, anonymous, anonymousHint, signedIn, login, loginHint, bind,
bindHint, bindSuccess, logout, close, cancel, retry, email, emailInvalid, emailInUse, otpLabel, otpSend, otpSending, otpSent,
otpSendError, otpResend, otpCountdown, otpVerify, otpVerifying, otpInvalid, otpExpired, otpVerifyError, devices, deviceLimit,
deviceCurrent, deviceLastSeen, deviceVersion, deviceRevoked, deviceEmpty, devicesLoading, devicesError, syncTitle, syncNow, syncIdle,
syncPending, syncSyncing, syncSuccess, syncOffline, syncOfflineHint, syncConflict, syncConflictHint, syncError, syncLast, challenge,
challengeHint, banned, bannedHint, upgrade_required, upgradeHint, upgradeAction`);
// Keys the account panel shows beyond the listed rows; without rows they
// would read in English in every language.
const PANEL_CLOUD_KEYS = list('cloudSignedOut, cloudFailed, cloudOtpRetry, cloudOtpWrong, cloudUpgradeMin, cloudSessionExpired, cloudDeviceUnknown');

const CODES = ['en', 'zh-CN', 'zh-TW', 'ja', 'ko', 'es'];

const placeholders = (value) => (value.match(/\{[A-Za-z][A-Za-z0-9_]*\}/g) ?? []).sort();

// Every row of every table, as [table name, key, six texts].
function allRows() {
  const out = [];
  const add = (name, table) => {
    for (const [key, row] of Object.entries(table)) out.push([name, key, row]);
  };
  add('general', rows);
  add('fish', fishNameRows);
  add('rarity', rarityRows);
  add('variant name', variantNameRows);
  add('variant note', variantNoteRows);
  add('tier name', tierNameRows);
  add('catalog tag', catalogTagRows);
  for (const [id, columns] of Object.entries(tierFeatureRows)) {
    for (const line of [0, 1]) out.push(['tier feature', `${id}#${line}`, columns.map((lines) => lines[line])]);
  }
  for (const key of Object.keys(CLOUD_LOCALE.en)) out.push(['cloud', key, CODES.map((code) => CLOUD_LOCALE[code][key])]);
  return out;
}

describe('page tables', () => {
  test('language codes in their fixed order', () => {
    assert.deepEqual([...languages], CODES);
    assert.equal(GENERAL_KEYS.length, 431);
    assert.equal(new Set(GENERAL_KEYS).size, 431);
  });

  test('the general table holds every listed key and one row per ink', () => {
    const expected = [...GENERAL_KEYS, ...INK_IDS.map((id) => `ink_${id}`)];
    assert.deepEqual(
      expected.filter((key) => !Object.hasOwn(rows, key)),
      [],
    );
    for (const id of INK_IDS) assert.deepEqual(rows[`ink_${id}`], inkNameRows[id], id);
  });

  test('catalog and cloud tables hold exactly their ids', () => {
    const cases = [
      ['ink names', inkNameRows, INK_IDS],
      ['fish names', fishNameRows, FISH_IDS],
      ['rarities', rarityRows, RARITY_IDS],
      ['catalog tags', catalogTagRows, RARITY_IDS],
      ['variant names', variantNameRows, VARIANT_IDS],
      ['variant notes', variantNoteRows, VARIANT_IDS],
      ['tier names', tierNameRows, TIER_IDS],
      ['tier features', tierFeatureRows, TIER_IDS],
    ];
    for (const [name, table, ids] of cases) assert.deepEqual(Object.keys(table).sort(), [...ids].sort(), name);
    assert.deepEqual(Object.keys(CLOUD_LOCALE), CODES);
    for (const code of CODES) assert.deepEqual(Object.keys(CLOUD_LOCALE[code]).sort(), [...CLOUD_KEYS, ...PANEL_CLOUD_KEYS].sort(), code);
  });

  test('every row has six non-empty texts', () => {
    for (const [name, key, row] of allRows()) {
      assert.equal(row.length, 6, `${name} ${key}`);
      for (const [index, value] of row.entries()) {
        assert.ok(typeof value === 'string' && value.trim() !== '', `${name} ${key} ${CODES[index]} is empty`);
      }
    }
    for (const [id, columns] of Object.entries(tierFeatureRows)) {
      for (const lines of columns) assert.equal(lines.length, 2, id);
    }
  });

  test('placeholders are the same in every language', () => {
    for (const [name, key, row] of allRows()) {
      const english = placeholders(row[0]);
      for (const [index, value] of row.entries()) {
        assert.deepEqual(placeholders(value), english, `${name} ${key} ${CODES[index]}: ${value}`);
      }
    }
  });

  test('each Chinese column keeps to its own script', () => {
    // Characters that exist in only one of the two scripts; a copied column shows up here.
    const simplifiedOnly = /[这鱼设画图开关页击动时种为们后发载还过进选择纸灯层厅显录账号网络钮览备务单换转现实样让说读写边颜态点缩闭启级]/;
    const traditionalOnly = /[這魚設畫圖開關頁擊動時種為們後發載還過進選擇紙燈層廳顯錄帳號網絡鈕覽備務單換轉現實樣讓說讀寫邊顏態點縮閉啟級]/;
    // The raid's messages read the same Chinese text on every Chinese page.
    const raidMessages = new Set(raidMessageRows.map(([key]) => key));
    for (const [name, key, row] of allRows()) {
      assert.doesNotMatch(row[1], traditionalOnly, `${name} ${key} zh-CN: ${row[1]}`);
      if (raidMessages.has(key)) continue;
      assert.doesNotMatch(row[2], simplifiedOnly, `${name} ${key} zh-TW: ${row[2]}`);
    }
  });

  test('quoted rows read as given', () => {
    const cases = [
      ['hudStudio', 'Studio', '工作台'],
      ['hudWall', 'Set as wallpaper', '压入壁纸'],
      ['hudExit', 'Exit full screen', '退出全屏'],
      ['cover', 'Cover screen', '全屏覆盖'],
      ['hudClose', 'Close Marevo', '关闭 Marevo'],
      ['viewOrbit', '3D view', '3D 赏缸'],
      ['viewDive', 'Underwater view', '沉浸水下'],
      ['firstFishHint', 'Click here to draw your first fish', '点这里画你的第一条鱼'],
      ['browserCloseHint', 'Browser preview: the native desktop app exits Marevo directly.', '浏览器预览模式：原生桌面端将直接退出 Marevo。'],
      ['auto', 'System language', '跟随系统'],
      ['powerLimited', 'Always 30 fps', '始终 30 fps'],
      ['launchWarning', 'Move the app to a permanent folder before enabling launch at login.', '建议先把程序移到固定文件夹，再开启开机启动。'],
      ['catInkBuffHint', 'Brambel connected: +30% typing ink progress', '已连接 Brambel：打字墨水进度 +30%'],
      ['packNote', 'One pack per 5,000 keystrokes · three fish per pack · {n} pending', '每键入 5,000 次获得一包 · 每包 3 条鱼 · 当前待拆 {n} 包'],
      ['confirmArt', 'Delete “{name}”? Used ink will not be refunded.', '删除「{name}」？已使用的墨水不会退回。'],
    ];
    for (const [key, en, zh] of cases) {
      assert.equal(text(key, 'en'), en, key);
      assert.equal(text(key, 'zh-CN'), zh, key);
    }
    const cloud = [
      ['otpCountdown', 'Resend in {seconds} s', '{seconds} 秒后可重发'],
      [
        'deviceLimit',
        'Up to 3 active devices. Signing in on a fourth signs out the least recently active device.',
        '最多可同时使用 3 台设备。第 4 台设备登录时，最久未活跃的设备会退出登录。',
      ],
      ['upgrade_required', 'Update required', '必须更新客户端'],
    ];
    for (const [key, en, zh] of cloud) {
      assert.equal(CLOUD_LOCALE.en[key], en, key);
      assert.equal(CLOUD_LOCALE['zh-CN'][key], zh, key);
    }
    assert.deepEqual([...rows.pack], ['Pack', '卡包', '卡包', 'パック', '팩', 'Paquete']);
    assert.equal(catalogTag({ rarity: 'common' }, 'en'), 'Doodle oddity');
    assert.equal(catalogTag({ rarity: 'rare' }, 'en'), 'Display specimen');
    assert.equal(catalogTag({ rarity: 'epic' }, 'en'), 'Luminous specimen');
    assert.equal(catalogTag({ rarity: 'legendary' }, 'en'), 'Keepsake specimen');
  });

  test('tables cannot be changed by a page module', () => {
    for (const table of [rows, rows.hudStudio, CLOUD_LOCALE, CLOUD_LOCALE.ja]) assert.ok(Object.isFrozen(table));
  });

  test('every copy key used by the pages has a row', () => {
    const pages = webFiles('.html');
    assert.ok(pages.includes('index.html'));
    for (const page of pages) {
      const html = readFileSync(new URL(page, WEB_DIR), 'utf8');
      for (const [, key] of html.matchAll(/\bdata-copy(?:-title|-aria|-placeholder)?\s*=\s*["']([^"']*)["']/g)) {
        assert.ok(Object.hasOwn(rows, key), `${page} uses the missing key "${key}"`);
      }
    }
  });

  test('every literal key passed to text by a page module has a row', () => {
    const importsTable = /import\s*\{([^}]*)\}\s*from\s*['"](?:\.\.?\/)+locale\.js['"]/;
    const modules = webFiles('.js').filter((file) => !file.startsWith('locale'));
    assert.ok(modules.includes('tank-page/hud.js'));
    for (const file of modules) {
      const source = readFileSync(new URL(file, WEB_DIR), 'utf8');
      const imported = source.match(importsTable);
      if (!imported || !/\btext\b/.test(imported[1])) continue;
      for (const [, key] of source.matchAll(/\btext\(\s*['"]([^'"]+)['"]/g)) {
        assert.ok(Object.hasOwn(rows, key), `${file} asks for the missing key "${key}"`);
      }
    }
  });
});

describe('text lookups', () => {
  test('text falls back to English and to the key', () => {
    const cases = [
      ['hudStudio', 'fr', 'Studio'],
      ['hudStudio', undefined, 'Studio'],
      ['hudStudio', 'ja', rows.hudStudio[3]],
      ['hudStudio', 'zh-tw', 'Studio'],
      ['noSuchKey', 'ja', 'noSuchKey'],
      ['toString', 'en', 'toString'],
      ['constructor', 'ko', 'constructor'],
    ];
    for (const [key, code, expected] of cases) assert.equal(text(key, code), expected, `${key} ${code}`);
  });

  test('systemLanguage maps browser and system tags', () => {
    const cases = [
      ['zh-Hant-HK', 'zh-TW'],
      ['zh-TW', 'zh-TW'],
      ['zh-HK', 'zh-TW'],
      ['zh-MO', 'zh-TW'],
      ['zh-hant', 'zh-TW'],
      ['zh', 'zh-CN'],
      ['zh-SG', 'zh-CN'],
      ['zh-CN', 'zh-CN'],
      ['zh-Hans-HK', 'zh-CN'],
      ['zh-twx', 'zh-CN'],
      ['pt-BR', 'en'],
      ['ES-mx', 'es'],
      ['es', 'es'],
      ['ja-JP', 'ja'],
      ['ko', 'ko'],
      ['en-GB', 'en'],
      ['zhx', 'en'],
      ['', 'en'],
      [undefined, 'en'],
      [null, 'en'],
      ['fr', 'en'],
    ];
    for (const [raw, expected] of cases) assert.equal(systemLanguage(raw), expected, String(raw));
  });

  test('resolveLanguage prefers the query, then storage, then the browser', () => {
    const storage = (value) => ({ getItem: (key) => (key === 'marevo.language' ? value : null) });
    const throwing = {
      getItem: () => {
        throw new Error('denied');
      },
    };
    const cases = [
      [{ query: '?lang=zh-cn', storage: storage('ja') }, 'zh-CN'],
      [{ query: '?lang=ko', storage: storage('ja') }, 'ko'],
      [{ query: new URLSearchParams('lang=zh-TW') }, 'zh-TW'],
      [{ query: '?lang=pt', navigatorLanguage: 'ja' }, 'en'],
      [{ query: '?lang=', storage: storage('es'), navigatorLanguage: 'ja' }, 'es'],
      [{ query: '', storage: storage('zh-HK') }, 'zh-TW'],
      [{ query: '', storage: storage('ja'), navigatorLanguage: 'ko' }, 'ja'],
      [{ query: '', storage: storage(null), navigatorLanguage: 'es-AR' }, 'es'],
      [{ query: '', storage: throwing, navigatorLanguage: 'zh-SG' }, 'zh-CN'],
      [{ query: '', storage: null, navigatorLanguage: undefined }, 'en'],
      [{ query: null, storage: null, navigatorLanguage: '' }, 'en'],
    ];
    for (const [options, expected] of cases) assert.equal(resolveLanguage(options), expected, JSON.stringify(options));
  });

  test('resolveLanguage survives a page without storage, address or browser language', () => {
    assert.equal(resolveLanguage(), 'en');
    assert.equal(resolveLanguage(null), 'en');
  });

  test('localizedId reads prefixed rows and spells out unknown ids', () => {
    const cases = [
      ['template', 'gold', 'en', rows.template_gold[0]],
      ['template', 'gold', 'ko', rows.template_gold[4]],
      ['decor', 'seiryu-rock-s', 'ja', rows.decor_seiryu_rock_s[3]],
      ['decor', 'a-b-c', 'en', 'a b c'],
      ['sticker', 'x_y-z', 'es', 'x y z'],
    ];
    for (const [prefix, id, code, expected] of cases) assert.equal(localizedId(prefix, id, code), expected, `${prefix} ${id}`);
    assert.notEqual(rows.template_gold[0], 'gold');
  });
});

describe('catalog lookups', () => {
  test('names, variants and tiers with their fallbacks', () => {
    assert.equal(catalogName('betta', 'ja'), fishNameRows.betta[3]);
    assert.equal(catalogName('betta', 'fr'), fishNameRows.betta[0]);
    assert.equal(catalogName('no-such-fish', 'en'), '');
    assert.equal(catalogName('no-such-fish', 'en', 'Fallback'), 'Fallback');
    assert.equal(variantName('gilded', 'es'), variantNameRows.gilded[5]);
    assert.equal(variantName('chrome', 'es'), 'chrome');
    assert.equal(variantDescription('rainbow', 'ko'), variantNoteRows.rainbow[4]);
    assert.equal(variantDescription('chrome', 'ko'), '');
    assert.equal(tierName('ultra', 'zh-TW'), tierNameRows.ultra[2]);
    assert.equal(tierName('mega', 'en', 'Mega'), 'Mega');
    assert.equal(catalogTag({ rarity: 'mythic' }, 'en'), '');
    assert.equal(catalogTag(null, 'en'), '');
  });

  test('tier features are a fresh list per call', () => {
    const features = tierFeatures('mini', 'ko');
    assert.deepEqual(features, [...tierFeatureRows.mini[4]]);
    features.push('changed');
    assert.equal(tierFeatures('mini', 'ko').length, 2);
    assert.deepEqual(tierFeatures('mega', 'en'), []);
    assert.deepEqual(tierFeatures('pro', 'fr'), [...tierFeatureRows.pro[0]]);
  });

  test('descriptions: own text in Chinese, one built sentence elsewhere', () => {
    const betta = { id: 'betta', rarity: 'rare', description: '一条爱炫耀尾巴的斗鱼。' };
    const plain = { id: 'guppy' };
    const name = (id, index) => fishNameRows[id][index];
    const rare = (index) => rarityRows.rare[index];
    const cases = [
      [betta, 'zh-CN', '一条爱炫耀尾巴的斗鱼。'],
      [betta, 'zh-TW', '一条爱炫耀尾巴的斗鱼。'],
      [plain, 'zh-CN', ''],
      [betta, 'en', `${name('betta', 0)} is a hand-drawn ${rare(0)} specimen with a story of its own.`],
      [plain, 'en', `${name('guppy', 0)} is a hand-drawn aquarium specimen with a story of its own.`],
      [plain, 'fr', `${name('guppy', 0)} is a hand-drawn aquarium specimen with a story of its own.`],
      [betta, 'ja', `${name('betta', 3)}は${rare(3)}の手描き標本。水の中で小さな物語を紡ぎます。`],
      [plain, 'ja', `${name('guppy', 3)}は水槽の手描き標本。水の中で小さな物語を紡ぎます。`],
      [betta, 'ko', `${name('betta', 4)}은(는) 저마다의 이야기를 가진 손그림 ${rare(4)} 표본이에요.`],
      [plain, 'ko', `${name('guppy', 4)}은(는) 저마다의 이야기를 가진 손그림 어항 표본이에요.`],
      [betta, 'es', `${name('betta', 5)} es un ejemplar ${rare(5)} dibujado a mano, con su propia historia.`],
      [plain, 'es', `${name('guppy', 5)} es un ejemplar de acuario dibujado a mano, con su propia historia.`],
      [{ id: 'mystery', name: 'Mystery' }, 'en', 'Mystery is a hand-drawn aquarium specimen with a story of its own.'],
    ];
    for (const [species, code, expected] of cases) assert.equal(catalogDescription(species, code), expected, `${species.id} ${code}`);
  });
});

describe('applyCopy', () => {
  function fakeElement(attributes) {
    const values = new Map(Object.entries(attributes));
    return {
      textContent: 'before',
      getAttribute: (name) => (values.has(name) ? values.get(name) : null),
      setAttribute: (name, value) => values.set(name, String(value)),
      read: (name) => values.get(name),
    };
  }
  function fakeRoot(elements) {
    const wanted = ['data-copy', 'data-copy-title', 'data-copy-aria', 'data-copy-placeholder'];
    return {
      querySelectorAll: (selector) => {
        for (const name of wanted) assert.ok(selector.includes(`[${name}]`), selector);
        return elements.filter((element) => wanted.some((name) => element.getAttribute(name) !== null));
      },
    };
  }

  test('fills texts and the title, aria-label and placeholder attributes', () => {
    const label = fakeElement({ 'data-copy': 'hudStudio' });
    const button = fakeElement({ 'data-copy': 'hudExit', 'data-copy-title': 'exitFullscreenEsc', 'data-copy-aria': 'hudClose' });
    const input = fakeElement({ 'data-copy-placeholder': 'fishSample' });
    const plain = fakeElement({ id: 'other' });
    applyCopy(fakeRoot([label, button, input, plain]), 'ja');
    assert.equal(label.textContent, rows.hudStudio[3]);
    assert.equal(button.textContent, rows.hudExit[3]);
    assert.equal(button.read('title'), rows.exitFullscreenEsc[3]);
    assert.equal(button.read('aria-label'), rows.hudClose[3]);
    assert.equal(input.textContent, 'before');
    assert.equal(input.read('placeholder'), rows.fishSample[3]);
    assert.equal(plain.textContent, 'before');
    assert.equal(plain.read('title'), undefined);
  });

  test('relabelling follows a language change', () => {
    const label = fakeElement({ 'data-copy': 'viewDive' });
    const root = fakeRoot([label]);
    applyCopy(root, 'es');
    assert.equal(label.textContent, rows.viewDive[5]);
    applyCopy(root, 'fr');
    assert.equal(label.textContent, 'Underwater view');
  });

  test('does nothing without a document', () => {
    assert.doesNotThrow(() => applyCopy(undefined, 'en'));
    assert.doesNotThrow(() => applyCopy({}, 'en'));
  });
});

describe('cloudText', () => {
  test('language codes are normalised like the pages do', () => {
    const cases = [
      ['ja_JP', 'ja'],
      [' KO ', 'ko'],
      ['es-419', 'es'],
      ['EN_us', 'en'],
      ['zh_TW', 'zh-TW'],
      ['zh-Hant', 'zh-TW'],
      ['zh_hk', 'zh-TW'],
      ['zh-MO', 'zh-TW'],
      ['zh', 'zh-CN'],
      ['zh_SG', 'zh-CN'],
      ['zh-CN', 'zh-CN'],
      ['fr-FR', 'en'],
      ['', 'en'],
      [undefined, 'en'],
      [null, 'en'],
      ['constructor', 'en'],
    ];
    for (const [code, language] of cases) {
      assert.equal(cloudText(code, 'syncNow'), CLOUD_LOCALE[language].syncNow, String(code));
    }
  });

  test('placeholders are filled only with usable values', () => {
    const japanese = CLOUD_LOCALE.ja.otpCountdown;
    assert.match(japanese, /\{seconds\}/);
    const cases = [
      [{ seconds: 30 }, japanese.replace('{seconds}', '30')],
      [{ seconds: 0 }, japanese.replace('{seconds}', '0')],
      [{ seconds: '7' }, japanese.replace('{seconds}', '7')],
      [undefined, japanese],
      [{}, japanese],
      [{ seconds: null }, japanese],
      [{ seconds: undefined }, japanese],
      [Object.create({ seconds: 5 }), japanese],
    ];
    for (const [vars, expected] of cases) assert.equal(cloudText('ja_JP', 'otpCountdown', vars), expected, JSON.stringify(vars));
    assert.ok(cloudText('ja_JP', 'otpCountdown', { seconds: 30 }).includes('30'));
    assert.equal(cloudText('en', 'otpCountdown', { seconds: 12 }), 'Resend in 12 s');
  });

  test('a missing key comes back unchanged', () => {
    for (const key of ['noSuchKey', 'toString', '__proto__']) assert.equal(cloudText('ja', key, { seconds: 1 }), key);
  });
});
