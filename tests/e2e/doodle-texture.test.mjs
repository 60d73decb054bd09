// The catalog fish skins in Chromium, from the program's browser shell:
// every species gives a drawn skin whose texture range lies inside it,
// skins face the way the renderer expects (the shrimp and the pie chart
// are drawn facing the other way and stay as drawn), and every drawing of
// the catalog parses as SVG on one page without sharing an id.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, openCheckPage, startHost } from '../support/harness.mjs';

let host;
let browser;
let page;

before(async () => {
  host = await startHost();
  browser = await launchBrowser();
  page = await openCheckPage(browser, host, '/dev/doodle-texture.html', 'doodleCheck', '', { width: 800, height: 600 });
});

after(async () => {
  await browser?.close();
  await host?.stop();
});

const check = (name, ...args) => page.evaluate(([n, a]) => window.doodleCheck[n](...a), [name, args]);
const problems = () => page.consoleMessages.filter((line) => line.startsWith('pageerror:') || line.startsWith('error:'));

describe('doodle skins', () => {
  test('every species gives a drawn 512 × 360 sRGB skin whose range lies within 0–1', async () => {
    const species = await page.evaluate(() => window.doodleCheck.species);
    assert.equal(species.length, 36);
    for (const id of species) {
      const skin = await check('describeSkin', id, 'standard');
      assert.equal(skin.name, `Doodle / ${id} / standard`);
      assert.deepEqual([skin.width, skin.height, skin.colorSpace, skin.anisotropy], [512, 360, 'srgb', 4], id);
      assert.ok(skin.drawn > 5000, `${id} draws ${skin.drawn} pixels`);
      const [u0, v0, u1, v1] = skin.uvBounds;
      assert.ok(u0 >= 0 && v0 >= 0 && u1 <= 1 && v1 <= 1 && u0 < u1 && v0 < v1, `${id} ${skin.uvBounds}`);
      // The 4 px margin holds on the side the picture fills.
      assert.ok(Math.min(u0 * 512, v0 * 360) >= 3.99 && Math.min(u0 * 512, v0 * 360) <= 4.01, `${id} ${skin.uvBounds}`);
    }
    assert.equal(await check('emptyFailure'), 'Empty doodle: undefined/standard');
    for (const variant of ['heterochromatic', 'gilded', 'rainbow']) {
      assert.equal((await check('describeSkin', 'neon-tetra', variant)).name, `Doodle / neon-tetra / ${variant}`);
    }
  });

  test('skins are mirrored, except the shrimp and the pie chart', async () => {
    for (const [id, mirrored] of [
      ['neon-tetra', true],
      ['fortune-koi', true],
      ['shy-shrimp', false],
      ['ppt-pie', false],
    ]) {
      const seen = await check('facing', id);
      assert.equal(seen.mirrored < seen.asDrawn, mirrored, `${id}: ${JSON.stringify(seen)}`);
    }
  });

  test('all drawings of the catalog share one page: parsed as SVG, no id twice, every reference its own', async () => {
    const faults = await check('idFaults');
    assert.ok(faults.count >= 36 * 4);
    assert.deepEqual([faults.repeated, faults.strays], [[], []]);
    assert.equal(await page.evaluate(() => document.querySelectorAll('#cards > svg').length), 36 * 4);
    assert.equal(await page.evaluate(() => document.querySelector('#cards > svg').namespaceURI), 'http://www.w3.org/2000/svg');
    assert.deepEqual(problems(), []);
  });
});
