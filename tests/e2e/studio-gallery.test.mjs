// The studio page's ink gallery and guided first run in Chromium (WebGL
// through llvmpipe), against a stand-in for the host's `native`: the 3D
// module loaded only with the gallery, the counters, the cabinet's
// silhouettes, the detail and its button, the 2D grid without WebGL 2, a
// narrow window, the wallet bar, the pack bar and the guide's banner.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, startHost } from '../support/harness.mjs';
import { installFakeHost } from '../support/fake-host.mjs';
import { decodePng, pixel } from '../support/png.mjs';
import { pngUrl } from '../support/png-data-url.mjs';
import { vaultView } from '../support/vault-view.mjs';

// The vault after the two starter packs: one tier-1 and one tier-3 ink.
const STARTERS = Object.freeze(['t1_pearl_aqua', 't3_star_cyan']);
const VAULT_VIEW = Object.freeze(
  vaultView({
    brush_ink: { t1_pearl_aqua: 80000, t3_star_cyan: 80000 },
    unlocked_inks: STARTERS,
    brush_packs: 0,
    starter_step: 2,
    starter_available: false,
    brush_bag_migrated: true,
    ink_consumed: {},
    onboarding_done: true,
  }),
);
const WALLET = Object.freeze({ copper: 1234, gold: 0, silver: 12, remCopper: 34, fishSilverTickets: 2, fishMysticTickets: 0, starterFishDraws: 0 });
const DEFAULT_RULES = Object.freeze({
  get_language: { value: ['en', false] },
  take_studio_selection: { value: null },
  is_studio_maximized: { value: false },
  studio_sync: { value: null },
  vault_get_state: { value: VAULT_VIEW },
  vault_claim_daily: { value: { claimed: true, snapshot: VAULT_VIEW } },
  get_cat_connection: { value: false },
  wallet_get_state: { value: WALLET },
  onboarding_autostart: { value: [true, false] },
  highlight_onboarding_tank: { value: null },
  finish_onboarding: { value: null },
});
// The 3D bottle module.
const BOTTLE_MODULE = /\/fish-lab\/ink-bottles-3d\.js$/;

let host;
let browser;

before(async () => {
  host = await startHost();
  browser = await launchBrowser({ webgl: true });
});

after(async () => {
  await browser?.close();
  await host?.stop();
});

// No WebGL 2 in the page, as on a machine whose driver has none.
function withoutWebGL2() {
  const original = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function getContext(kind, ...rest) {
    return kind === 'webgl2' ? null : original.call(this, kind, ...rest);
  };
}

async function openStudioPage({ viewport = { width: 1160, height: 760 }, webgl2 = true, rules = {}, storage = {} } = {}) {
  const page = await browser.newPage({ viewport });
  const messages = [];
  const requested = [];
  page.on('console', (message) => messages.push(`${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => messages.push(`pageerror: ${error.message}`));
  page.on('request', (request) => requested.push(new URL(request.url()).pathname));
  page.consoleMessages = messages;
  page.requested = requested;
  await page.addInitScript(installFakeHost, { rules: { ...DEFAULT_RULES, ...rules } });
  await page.addInitScript((entries) => {
    for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
  }, storage);
  if (!webgl2) await page.addInitScript(withoutWebGL2);
  await page.goto(host.pageUrl('main', '/panel.html'));
  await page.waitForFunction(() => document.body.dataset.studioReady === 'true');
  return page;
}

const pageErrors = (page) => page.consoleMessages.filter((m) => m.startsWith('pageerror:'));
const calls = (page, name) => page.evaluate((n) => window.fakeHost.named(n), name);

// The share of the cabinet's width in which shelf boards or brass plates
// (warm pixels over the cool back wall) are drawn, once it is at least
// `least`, else after the cabinet drew 60 more frames.
async function drawnShare(page, least) {
  let share = 0;
  for (let round = 0; round < 30 && share < least; round++) {
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const shot = decodePng(await page.locator('#gallery-cabinet').screenshot());
    let [left, right] = [shot.width, -1];
    for (let x = 0; x < shot.width; x++) {
      for (let y = 0; y < shot.height; y += 2) {
        const [r, , b] = pixel(shot, x, y);
        if (r - b > 40) {
          left = Math.min(left, x);
          right = Math.max(right, x);
          break;
        }
      }
    }
    share = right < left ? 0 : (right - left + 1) / shot.width;
  }
  return share;
}

// Opens the gallery tab and waits until the cabinet or the grid stands.
async function openGallery(page) {
  await page.click('[data-tab="gallery"]');
  await page.waitForFunction(() => ['3d', '2d'].includes(document.getElementById('gallery-section').dataset.galleryView));
  return page.evaluate(() => document.getElementById('gallery-section').dataset.galleryView);
}

describe('ink gallery', () => {
  test('3D: no view before the gallery is entered; counters, nine high silhouettes, the detail, a lost context, and drawing with the ink', async () => {
    const page = await openStudioPage();
    try {
      // The board may load the module for its own thumbnails; the gallery
      // holds no 3D view before it is entered.
      await page.waitForFunction(() => window.fakeHost.named('vault_get_state').length > 0);
      assert.equal(await page.locator('#gallery-section canvas').count(), 0);
      assert.equal(await openGallery(page), '3d');
      assert.ok(
        page.requested.some((path) => BOTTLE_MODULE.test(path)),
        'the 3D module is there with the gallery',
      );
      await page.waitForSelector('#gallery-cabinet canvas');
      // Before a bottle is picked the cabinet has the whole row, and its
      // shelves stand across it.
      const widths = () =>
        page.evaluate(() => ['.gallery-body', '#gallery-cabinet'].map((s) => Math.round(document.querySelector(s).getBoundingClientRect().width)));
      const [bodyWidth, cabinetWidth] = await widths();
      assert.equal(cabinetWidth, bodyWidth);
      const share = await drawnShare(page, 0.85);
      assert.ok(share >= 0.85, `shelves across ${share.toFixed(2)} of the cabinet`);
      assert.equal(await page.textContent('#gallery-collected'), 'Collected 2/39');
      assert.equal(await page.textContent('#gallery-emptied'), 'Bottles emptied: 0');

      await page.click('#gallery-floors [data-floor="high"]');
      const high = await page.$$eval('#gallery-picker .gallery-pick', (nodes) => nodes.map((n) => [n.dataset.ink, n.classList.contains('is-locked')]));
      assert.equal(high.length, 9);
      assert.ok(
        high.every(([, locked]) => locked),
        JSON.stringify(high),
      );

      await page.click('#gallery-floors [data-floor="low"]');
      await page.click('#gallery-picker [data-ink="t1_pearl_aqua"]');
      await page.waitForSelector('#gallery-detail:not([hidden])');
      assert.ok((await widths())[1] < bodyWidth - 200, 'the detail has its column');
      assert.equal(await page.textContent('#gallery-detail-fill'), '100% left');
      assert.equal(await page.textContent('#gallery-detail-works'), 'No works use this ink yet.');
      await page.waitForSelector('#gallery-detail-bottle canvas.gallery-spotlight');

      // A lost context takes both 3D views away for the 2D bottles.
      await page.evaluate(() => document.querySelector('#gallery-cabinet canvas').getContext('webgl2').getExtension('WEBGL_lose_context').loseContext());
      await page.waitForFunction(() => document.getElementById('gallery-section').dataset.galleryView === '2d');
      assert.equal(await page.locator('#gallery-section canvas').count(), 0);
      assert.equal(await page.locator('#gallery-detail-bottle svg').count(), 1);
      assert.equal(await page.isVisible('#gallery-grid [data-ink="t1_pearl_aqua"].is-selected'), true);

      await page.click('#gallery-use');
      await page.waitForFunction(() => !document.getElementById('draw-board').hidden);
      assert.equal(await page.evaluate(() => document.getElementById('gallery-section').hidden), true);
      await page.waitForSelector('#draw-fx [data-ink="t1_pearl_aqua"].is-active');
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
    }
  });

  test('without WebGL 2: the 2D grid per tier and its detail, no page error', async () => {
    const page = await openStudioPage({ webgl2: false });
    try {
      assert.equal(await openGallery(page), '2d');
      assert.equal(await page.isHidden('#gallery-cabinet'), true);
      await page.click('#gallery-floors [data-floor="high"]');
      const high = await page.$$eval('#gallery-grid .gallery-bottle', (nodes) =>
        nodes.map((n) => n.classList.contains('is-locked') && n.querySelector('svg.is-silhouette') !== null),
      );
      assert.deepEqual(high, Array(9).fill(true));
      assert.deepEqual(await page.$$eval('#gallery-grid .gallery-tier', (nodes) => nodes.map((n) => n.dataset.tier)), ['7', '6', '5']);
      await page.click('#gallery-grid [data-ink="t6_soulflame"]');
      assert.equal(await page.textContent('#gallery-detail-fill'), 'Coming soon');
      assert.equal(await page.isDisabled('#gallery-use'), true);
      await page.click('#gallery-floors [data-floor="low"]');
      await page.click('#gallery-grid [data-ink="t3_star_cyan"]');
      assert.equal(await page.textContent('#gallery-detail-fill'), '100% left');
      assert.equal(await page.locator('#gallery-detail-bottle svg').count(), 1);
      assert.equal(await page.textContent('#gallery-grid [data-ink="t3_star_cyan"] .gallery-plaque-code'), 'T3 · STAR');
      assert.deepEqual(
        page.requested.filter((path) => path.includes('ink-bottles-3d')),
        [],
        'nothing of the 3D bottles without WebGL 2',
      );
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
    }
  });

  test('800 px wide: a picked bottle brings the detail into view', async () => {
    const page = await openStudioPage({ viewport: { width: 800, height: 600 }, webgl2: false });
    try {
      await openGallery(page);
      await page.click('#gallery-grid [data-ink="t1_pearl_aqua"]');
      await page.waitForFunction(
        () => {
          const box = document.getElementById('gallery-detail').getBoundingClientRect();
          return box.height > 0 && box.top >= 0 && box.top < window.innerHeight;
        },
        null,
        { timeout: 30000 },
      );
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
    }
  });

  test('the wallet bar and the pack bar mirror the host and the board', async () => {
    const page = await openStudioPage({ webgl2: false });
    try {
      await openGallery(page);
      await page.waitForFunction(() => document.getElementById('gallery-wallet-text').textContent.startsWith('💰 Shared wallet:'));
      assert.equal(await page.textContent('#gallery-wallet-text'), '💰 Shared wallet: 👑 0 gold · 🪙 12 silver · 🟤 34 copper | 🎟️ Silver ink tickets ×2');
      assert.equal(await page.textContent('#gallery-wallet-silver'), '🧪 Silver ink draw (ticket · 2 left)');
      assert.equal(await page.isDisabled('#gallery-wallet-mystic'), true);

      for (const name of ['roll', 'daily', 'typing', 'pity']) {
        assert.equal(await page.textContent(`#gallery-${name}`), await page.textContent(`#draw-${name}`), name);
      }
      assert.equal(await page.isDisabled('#gallery-roll'), await page.isDisabled('#draw-roll'));
      await page.click('#gallery-daily');
      await page.waitForFunction(() => window.fakeHost.named('vault_claim_daily').length === 1);
      await page.waitForFunction(() => document.getElementById('gallery-daily').textContent === document.getElementById('draw-daily').textContent);
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
    }
  });
});

describe('guided first run', () => {
  const DRAW_FISH_KEY = 'marevo.m22.draw-fish.v1';
  const fishInTank = JSON.stringify({
    version: 1,
    fish: [{ id: 'draw-1', name: 'Nemo', png: pngUrl(48, 32), inTank: true, size: 'small', updatedAt: 1 }],
  });
  const cases = [
    {
      name: 'a vault that never ran the guide starts it at step 1',
      rules: { vault_get_state: { value: { ...VAULT_VIEW, onboarding_done: false } } },
      step: '1 / 3',
    },
    { name: 'a failed first refresh of the vault shows no banner', rules: { vault_get_state: { error: 'Tampered' } }, step: null },
    { name: 'a finished guide stays away', rules: {}, step: null },
  ];
  for (const { name, rules, step } of cases) {
    test(`start-up: ${name}`, async () => {
      const page = await openStudioPage({ webgl2: false, rules });
      try {
        const shown = await page.evaluate(() =>
          document.getElementById('onboarding-banner').hidden ? null : document.getElementById('onboarding-step').textContent,
        );
        assert.equal(shown, step);
        assert.deepEqual(pageErrors(page), []);
      } finally {
        await page.close();
      }
    });
  }

  test('the replay starts at step 2 when a drawn fish already swims in the tank', async () => {
    const page = await openStudioPage({ webgl2: false, storage: { [DRAW_FISH_KEY]: fishInTank } });
    try {
      await page.evaluate(() => window.fakeHost.emit('onboarding-replay', null));
      await page.waitForSelector('#onboarding-banner:not([hidden])');
      assert.equal(await page.textContent('#onboarding-step'), '2 / 3');
    } finally {
      await page.close();
    }
  });

  test('the tray’s replay shows "1 / 3"; skipping tells the host {autostart: null} and hides the banner', async () => {
    const page = await openStudioPage({ webgl2: false });
    try {
      assert.equal(await page.isHidden('#onboarding-banner'), true);
      await page.evaluate(() => window.fakeHost.emit('onboarding-replay', null));
      await page.waitForSelector('#onboarding-banner:not([hidden])');
      assert.equal(await page.textContent('#onboarding-step'), '1 / 3');
      assert.equal(await page.textContent('#onboarding-text'), 'Draw a fish, give it a name and save it into the tank.');
      await page.click('#onboarding-skip');
      await page.waitForSelector('#onboarding-banner', { state: 'hidden' });
      assert.deepEqual(
        (await calls(page, 'finish_onboarding')).map((c) => c.args),
        [{ autostart: null }],
      );
      assert.deepEqual(pageErrors(page), []);
    } finally {
      await page.close();
    }
  });
});
