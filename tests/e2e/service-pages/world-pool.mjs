// The world pool from the studio page, served by the program with the fake
// service as its pool and a stand-in for the host's `native`: a drawn fish
// sent from the works list arrives as a 512 x 320 picture, its row reads
// "in the world pool", and its likes, once checked, are paid to the vault
// and told in the toast.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import { installFakeHost } from '../../support/fake-host.mjs';

import { decodePng, pixel } from '../../support/png.mjs';
import { installVisibility } from '../../support/page-visibility.mjs';
import { studioHostRules } from '../../support/studio-host-rules.mjs';

let service;
let host;
let browser;

// A drawn fish of 100 x 50 opaque pixels, made by the page's own canvas.
function storeFish() {
  const canvas = document.createElement('canvas');
  canvas.width = 100;
  canvas.height = 50;
  const g = canvas.getContext('2d');
  g.fillStyle = '#ff8800';
  g.fillRect(0, 0, 100, 50);
  const fish = [{ id: 'draw-nemo', name: 'Nemo', png: canvas.toDataURL('image/png'), size: 'small', inTank: true }];
  localStorage.setItem('marevo.m22.draw-fish.v1', JSON.stringify({ fish }));
}

// Registers the tests on the program, service and browser `shared` holds
// once the file that runs them has started them.
export function worldPoolTests(shared) {
  describe('the world pool from the studio page', () => {
    before(() => ({ service, host, browser } = shared));

    test('a fish sent from the works list lands centred on 512 x 320, and its new likes pay keys before the toast shows', async () => {
      const page = await browser.newPage({ viewport: { width: 1160, height: 760 } });
      const errors = [];
      page.on('pageerror', (error) => errors.push(error.message));
      await page.addInitScript(installVisibility);
      await page.addInitScript(installFakeHost, { rules: studioHostRules(), settings: { serviceOrigin: service.origin } });
      try {
        await page.goto(host.pageUrl('main', '/panel.html'));
        await page.evaluate(storeFish);
        await page.reload();
        await page.waitForFunction(() => document.body.dataset.studioReady === 'true');
        const poolButton = '#draw-list [data-id="draw-nemo"] button[data-action="pool"]';
        assert.equal(await page.textContent(poolButton), 'Send to the world pool');

        service.route('POST /api/pool/submit', () => ({ hold: true }));
        await page.click(poolButton);
        const request = await service.waitFor((r) => r.path === '/api/pool/submit');
        assert.equal(await page.isDisabled(poolButton), true, 'off while on its way');
        assert.equal(await page.textContent('#draw-info'), 'Sending…');
        assert.equal(request.body.name, 'Nemo');
        assert.equal(request.body.author, 'Marevo player');
        const picture = decodePng(Buffer.from(request.body.imageDataUrl.replace(/^data:image\/png;base64,/, ''), 'base64'));
        assert.deepEqual([picture.width, picture.height], [512, 320]);
        const alpha = (x, y) => pixel(picture, x, y)[3];
        assert.deepEqual(
          [alpha(12, 38), alpha(499, 281), alpha(11, 38), alpha(12, 37), alpha(500, 281), alpha(499, 282)],
          [255, 255, 0, 0, 0, 0],
          'drawn at 488 x 244 from (12, 38)',
        );

        service.release('/api/pool/submit', { json: { ok: true, id: 'pool-7' } });
        await page.waitForFunction((selector) => document.querySelector(selector)?.textContent === 'In the world pool', poolButton);
        assert.equal(await page.isDisabled(poolButton), false);
        assert.equal(await page.textContent('#draw-info'), '“Nemo” joined the world pool.');
        const records = await page.evaluate(() => JSON.parse(localStorage.getItem('marevo:pool-submitted')));
        assert.deepEqual(
          records.map(({ id, localId, name, lastLikes }) => [id, localId, name, lastLikes]),
          [['pool-7', 'draw-nemo', 'Nemo', 0]],
        );

        // Coming back into view with no good check yet checks at once.
        service.route('GET /api/pool/list', () => ({ json: { fish: [{ id: 'pool-7', likes: 2, name: 'Nemo' }] } }));
        await page.evaluate(() => {
          window.setVisibility('hidden');
          window.setVisibility('visible');
        });
        await page.waitForFunction(() => !document.getElementById('studio-toast').hidden);
        assert.equal(await page.textContent('#studio-toast'), '“Nemo” got 2 new likes in the world pool: +300 typing progress');
        const bonus = await page.evaluate(() =>
          window.fakeHost
            .named('vault_brush_action')
            .map((c) => c.args)
            .filter((args) => args.action?.kind === 'pool_bonus'),
        );
        assert.deepEqual(bonus, [{ action: { kind: 'pool_bonus', keys: 300 } }]);
        assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('marevo:pool-submitted'))[0].lastLikes), 2);
        await page.click('#studio-toast');
        assert.equal(await page.isHidden('#studio-toast'), true);
        assert.deepEqual(errors, []);
      } finally {
        await page.close();
      }
    });
  });
}
