// The school in the tank, in headless Chromium with WebGL 2 through
// llvmpipe: every fish program compiles, the test fish swim, and the
// picture of the tank with fish differs from the empty tank where they are.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, openCheckPage, startHost } from '../support/harness.mjs';
import { decodePng } from '../support/png.mjs';
import { buildDir } from '../support/build.mjs';

const shots = join(buildDir, 'screenshots', 'fish');
const VIEWPORT = { width: 320, height: 480 };

let host;
let browser;

before(async () => {
  mkdirSync(shots, { recursive: true });
  host = await startHost();
  browser = await launchBrowser({ webgl: true });
});

after(async () => {
  await browser?.close();
  await host?.stop();
});

const problems = (page) => page.consoleMessages.filter((m) => /^(error|pageerror):|shader error|THREE\.WebGLProgram/i.test(m));

const openSchool = (query) => openCheckPage(browser, host, '/dev/fish-school.html', 'fishCheck', query, VIEWPORT);

const waitFrames = (page, n) => page.evaluate((k) => window.fishCheck.waitFrames(k), n);
// Budget 0 stops a page's frames, leaving the software GPU to the other.
const setBudget = (page, fps) => page.evaluate((k) => window.fishCheck.tank.setRenderBudget(k), fps);

// The tank with the eight test fish, built once and shared by the tests
// below (opened by the first that asks for it; the browser's close takes it
// away): none of them changes what the others read.
let school = null;
const schoolPage = () => (school ??= openSchool('fish=8'));

// Luma variance of the pixels inside a box of a decoded image.
function boxVariance({ width, data }, box) {
  let n = 0;
  let sum = 0;
  let sq = 0;
  for (let y = box.y; y < box.y + box.height; y++) {
    for (let x = box.x; x < box.x + box.width; x++) {
      const i = (y * width + x) * 4;
      const l = 0.2126 * data[i] + 0.7152 * data[i + 1] + 0.0722 * data[i + 2];
      n++;
      sum += l;
      sq += l * l;
    }
  }
  const mean = sum / n;
  return sq / n - mean * mean;
}

// Every head within the school's bounds, give or take 5 cm.
function assertInside(heads, bounds) {
  for (const [x, y, z] of heads) {
    const inside = [
      [x, bounds.minX, bounds.maxX],
      [y, bounds.minY, bounds.maxY],
      [z, bounds.minZ, bounds.maxZ],
    ].every(([v, min, max]) => v >= min - 0.05 && v <= max + 0.05);
    assert.ok(inside, `head ${[x, y, z].join(', ')} outside ${JSON.stringify(bounds)}`);
  }
}

describe('fish school in the tank', () => {
  test('every fish program compiles', async () => {
    const page = await schoolPage();
    const variants = await page.evaluate(() => window.fishCheck.compileVariants());
    assert.equal(variants.length, 12);
    for (const v of variants) assert.ok(v.compiled, `${v.name} [${v.defines.join(' ')}]: ${v.errors.join('\n')}`);
    const defines = new Set(variants.flatMap((v) => v.defines));
    for (const d of ['PAPER_CAMERA', 'DRAW_INK', 'T1_TANK_WATER', 'DRAW_LEGACY_OVERLAP', 'DRAW_FX']) assert.ok(defines.has(d), `${d} exercised`);
    assert.deepEqual(problems(page), []);
  });

  test('the test fish swim in the mini tank and show in the picture', async () => {
    const fish = await schoolPage();
    await setBudget(fish, 0);
    const empty = await openSchool('fish=0').finally(() => setBudget(fish, 60));
    try {
      await setBudget(empty, 0);
      assert.equal(await fish.evaluate(() => window.fishCheck.count()), 8);
      assert.equal(await fish.evaluate(() => window.fishCheck.inspect().fish.count), 8);
      assert.equal(await empty.evaluate(() => window.fishCheck.count()), 0);
      const start = await fish.evaluate(() => window.fishCheck.heads());
      await waitFrames(fish, 30);
      const later = await fish.evaluate(() => window.fishCheck.heads());
      const moved = start.filter((h, i) => Math.hypot(h[0] - later[i][0], h[1] - later[i][1], h[2] - later[i][2]) > 0.01).length;
      assert.ok(moved >= 6, `${moved} of 8 fish swam`);
      const bounds = await fish.evaluate(() => window.fishCheck.inspect().bounds);
      assertInside(later, bounds);

      await waitFrames(fish, 3);
      const box = await fish.evaluate(() => window.fishCheck.fishBox());
      const withFish = await fish.screenshot();
      writeFileSync(join(shots, 'mini-school.png'), withFish);
      await setBudget(empty, 60);
      await waitFrames(empty, 3);
      const without = await empty.screenshot();
      writeFileSync(join(shots, 'mini-empty.png'), without);
      assert.ok(box && box.width > 20 && box.height > 20, `fish box ${JSON.stringify(box)}`);
      const a = boxVariance(decodePng(withFish), box);
      const b = boxVariance(decodePng(without), box);
      assert.ok(Math.abs(a - b) > 25, `fish area variance ${a.toFixed(1)} vs empty ${b.toFixed(1)}`);
      assert.deepEqual(problems(fish), []);
      assert.deepEqual(problems(empty), []);
    } finally {
      await empty.close();
    }
  });

  test('escapes send bubbles and the fish stay inside', async () => {
    const page = await schoolPage();
    const started = await page.evaluate(() => window.fishCheck.school.system.triggerCStart(null));
    assert.ok(started > 0);
    assert.ok((await page.evaluate(() => window.fishCheck.bubbles())) > 0);
    await waitFrames(page, 20);
    const bounds = await page.evaluate(() => window.fishCheck.inspect().bounds);
    const heads = await page.evaluate(() => window.fishCheck.heads());
    assertInside(heads, bounds);
    assert.deepEqual(problems(page), []);
  });
});
