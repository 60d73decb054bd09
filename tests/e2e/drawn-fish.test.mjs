// Drawn fish in the tank scene through the browser shell (its policy lets
// data URLs into images only): skins made from the records' art and ink
// maps, the errors a bad record gives, and two inked fish with their ink
// effects in the mini tank.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, openAquariumPage, startHost } from '../support/harness.mjs';
import { decodePng, lumaVariance } from '../support/png.mjs';
import { buildDir } from '../support/build.mjs';

const shots = join(buildDir, 'screenshots', 'drawn-fish');
const NEBULA = 139;
const SOULFLAME = 135;
const SAKURA = 131;

let host;
let browser;
let page;

before(async () => {
  mkdirSync(shots, { recursive: true });
  host = await startHost();
  browser = await launchBrowser({ webgl: true });
  page = await openAquariumPage(browser, host, 'tier=mini&light=day', { width: 240, height: 360 });
  await page.evaluate(async () => {
    window.drawnRecord = (await import('/dev/drawn-records.js')).drawnRecord;
  });
});

after(async () => {
  await browser?.close();
  await host?.stop();
});

// Hands the tank the records made from `specs`; resolves to the error's
// message or null, with the tank's report.
function showFish(specs) {
  return page.evaluate(async (list) => {
    const records = list.map((spec) =>
      spec.corrupt
        ? { id: spec.id, name: spec.id, size: 'medium', inTank: true, fx: {}, png: `data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAA${'A'.repeat(120)}` }
        : window.drawnRecord(spec),
    );
    let error = null;
    try {
      await window.aquariumCheck.tank.setDrawFish(records);
    } catch (e) {
      error = String(e?.message ?? e);
    }
    return { error, report: window.aquariumCheck.inspect() };
  }, specs);
}

const waitFrames = (n) => page.evaluate((k) => window.aquariumCheck.waitFrames(k), n);

describe('drawn fish', () => {
  test('an ink map of another size than the drawing is refused', async () => {
    const { error, report } = await showFish([{ id: 'draw-mismatch', ink: NEBULA, mapWidth: 120, mapHeight: 80 }]);
    assert.equal(error, 'InkIDMap dimensions must match fish.png');
    assert.equal(report.fish.count, 0);
  });

  test('a corrupt drawing leaves the good one swimming', async () => {
    const { error, report } = await showFish([
      { id: 'draw-corrupt', corrupt: true },
      { id: 'draw-good', ink: SAKURA },
    ]);
    assert.ok(error, 'the corrupt drawing is reported');
    assert.equal(report.fish.count, 1);
    assert.equal(report.fish.skipped, 1);
    // Shown again, it is not reported a second time.
    const again = await showFish([{ id: 'draw-corrupt', corrupt: true }, { id: 'draw-good', ink: SAKURA }, { id: 'draw-plain' }]);
    assert.equal(again.error, null);
    assert.equal(again.report.fish.count, 2);
  });

  test('two inked fish swim with their ink effects in the mini tank', async () => {
    const { error } = await showFish([
      { id: 'draw-nebula', ink: NEBULA, body: '#6040d0' },
      { id: 'draw-flame', ink: SOULFLAME, body: '#e05020', size: 'small' },
    ]);
    assert.equal(error, null);
    await waitFrames(40);
    const report = await page.evaluate(() => window.aquariumCheck.inspect());
    assert.equal(report.fish.count, 2);
    assert.ok(report.ink.points > 0, `points ${report.ink.points}`);
    assert.ok(report.ink.ribbons > 0);
    const png = await page.screenshot();
    writeFileSync(join(shots, 'two-inked-fish.png'), png);
    assert.ok(lumaVariance(decodePng(png)) > 20, 'the picture is not blank');
    const problems = page.consoleMessages.filter((m) => /^(error|pageerror):|shader error|THREE\.WebGLProgram/i.test(m));
    assert.deepEqual(problems, []);
  });
});
