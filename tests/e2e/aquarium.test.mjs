// The tank scene in headless Chromium with WebGL 2 through llvmpipe:
// materials compile, the water takes drops, every tier and light scene
// draws a picture, the mini tank stays see-through around the tank, and
// the handle keeps its rules.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, afterEach, before, describe, test } from 'node:test';
import { launchBrowser, openAquariumPage, startHost } from '../support/harness.mjs';
import { decodePng, lumaVariance, pixel } from '../support/png.mjs';
import { buildDir } from '../support/build.mjs';
import { DEFAULT_SCAPE } from '../support/decor-models.mjs';

const shots = join(buildDir, 'screenshots', 'aquarium');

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
const check = (page, body, arg) => page.evaluate(body, arg);
const tank = (page, name, ...args) => page.evaluate(([n, a]) => window.aquariumCheck.tank[n](...a), [name, args]);
const inspect = (page) => page.evaluate(() => window.aquariumCheck.inspect());
const waitFrames = (page, n) => page.evaluate((k) => window.aquariumCheck.waitFrames(k), n);

async function shoot(page, name, options = {}) {
  await waitFrames(page, 3);
  const png = await page.screenshot(options);
  writeFileSync(join(shots, `${name}.png`), png);
  return decodePng(png);
}

// One page per tier, opened by the first test that asks for it and shared
// by the tests of that tier, so the tank and its programs are built once;
// each test sets the view and light scene it checks itself. Between its
// tests a page draws nothing (budget 0), leaving the software GPU to the
// page in use. The browser's close takes them away.
const TIER_VIEWPORTS = Object.freeze({ mini: [320, 480], large: [480, 320], wallpaper: [480, 270] });
const tierPages = new Map();

function tierPage(tier) {
  if (!tierPages.has(tier)) {
    const [width, height] = TIER_VIEWPORTS[tier];
    tierPages.set(tier, openAquariumPage(browser, host, `tier=${tier}&light=day`, { width, height }));
  }
  return tierPages.get(tier);
}

async function tierPageIn(tier, view, light) {
  const page = await tierPage(tier);
  await tank(page, 'setRenderBudget', 60);
  await tank(page, 'setPresentation', tier, 'windowed', view);
  await tank(page, 'setTheme', light);
  await waitFrames(page, 3);
  return page;
}

afterEach(async () => {
  for (const opened of tierPages.values()) {
    const page = await opened.catch(() => null);
    if (page) await tank(page, 'setRenderBudget', 0);
  }
});

describe('materials and tiers', () => {
  const rows = [
    // name, tier, view, light
    ['mini-day', 'mini', 'orbit3d', 'day'],
    ['mini-sunset', 'mini', 'orbit3d', 'sunset'],
    ['mini-night', 'mini', 'orbit3d', 'night'],
    ['mini-off', 'mini', 'orbit3d', 'off'],
    ['large', 'large', 'orbit3d', 'day'],
    ['giant', 'wallpaper', 'orbit3d', 'day'],
    ['giant-immersive', 'wallpaper', 'immersive', 'night'],
  ];
  for (const [name, tier, view, light] of rows) {
    test(`${name}: compiles every material and draws a picture`, async () => {
      const page = await tierPageIn(tier, view, light);
      const state = await inspect(page);
      assert.deepEqual(problems(page), []);
      assert.equal(state.scene, light);
      assert.ok(state.renderer.programs > 0, 'no programs');
      assert.ok(state.renderer.calls > 0 && state.renderer.triangles > 0);
      assert.equal(state.view, view);
      const image = await shoot(page, name);
      const variance = lumaVariance(image);
      assert.ok(variance > 20, `${name} looks blank (variance ${variance.toFixed(1)})`);
      assert.deepEqual(problems(page), []);
    });
  }

  test('large uses post-processing only when it can; the scene values follow the light scene', async () => {
    const page = await tierPageIn('large', 'orbit3d', 'night');
    const s = await inspect(page);
    assert.equal(s.postProcessing, true, 'software WebGL has half-float targets');
    assert.equal(s.uniforms.waterHue, 0x2c8bb5);
    assert.equal(s.uniforms.ledStrength, 0.94);
    await tank(page, 'setTheme', 'off');
    const off = await inspect(page);
    assert.equal(off.scene, 'off');
    assert.equal(off.uniforms.ledStrength, 0.14);
    assert.equal(off.uniforms.envPower, 0.18);
    assert.equal(off.uniforms.waterHue, 0x2c8bb5);
    await tank(page, 'setTheme', 'disco');
    assert.equal((await inspect(page)).scene, 'off');
    assert.ok(Math.abs(off.uniforms.tankScale[0] - 7.6 / 4.6) < 1e-9);
  });
});

describe('window size', () => {
  // The mini tank turns large as its window grows: by the frame after the
  // new size is laid out, the drawing buffer has that size (an old buffer
  // would be shown stretched until the next frame), and a picture is drawn
  // into it. The host is resized from inside the page, so the frame the
  // size is laid out in is known.
  test('the drawing buffer follows a size change by the next frame', async () => {
    const page = await tierPageIn('mini', 'orbit3d', 'day');
    try {
      await tank(page, 'setPresentation', 'large', 'windowed', 'orbit3d');
      const seen = await check(page, async () => {
        const host = document.getElementById('viewport');
        const canvas = host.querySelector('canvas');
        const frame = () => new Promise((done) => requestAnimationFrame(done));
        const before = { width: canvas.width, height: canvas.height };
        Object.assign(host.style, { width: '470px', height: '300px' });
        await frame();
        await frame();
        const ratio = window.aquariumCheck.inspect().pixelRatio;
        return { before, width: canvas.width, height: canvas.height, expected: { width: Math.floor(470 * ratio), height: Math.floor(300 * ratio) } };
      });
      assert.notDeepEqual(seen.before, seen.expected, 'the size changed');
      assert.deepEqual({ width: seen.width, height: seen.height }, seen.expected);
      const image = await shoot(page, 'resized-to-large');
      assert.ok(lumaVariance(image) > 20, 'a picture is drawn at the new size');
      assert.deepEqual(problems(page), []);
    } finally {
      await check(page, () => {
        const host = document.getElementById('viewport');
        host.style.removeProperty('width');
        host.style.removeProperty('height');
      });
      await tank(page, 'setPresentation', 'mini', 'windowed', 'orbit3d');
    }
  });
});

describe('mini tank transparency', () => {
  test('the corners stay transparent on a transparent page; the tank does not', async () => {
    const page = await openAquariumPage(browser, host, 'tier=mini&light=day&page=transparent', { width: 320, height: 480 });
    try {
      const image = await shoot(page, 'mini-transparent', { omitBackground: true });
      for (const [x, y] of [
        [0, 0],
        [319, 0],
        [0, 479],
        [319, 479],
        [2, 2],
        [317, 477],
      ]) {
        assert.equal(pixel(image, x, y)[3], 0, `corner ${x},${y} is ${pixel(image, x, y)}`);
      }
      assert.equal(pixel(image, 160, 240)[3], 255, 'the tank itself is opaque');
      // The cat-corner pose keeps the corners clear too.
      await tank(page, 'setMiniAttached', true);
      const corner = await shoot(page, 'mini-cat-corner', { omitBackground: true });
      assert.equal(pixel(corner, 0, 0)[3], 0);
      assert.equal(pixel(corner, 319, 0)[3], 0);
      assert.ok(lumaVariance(corner) > 20);
    } finally {
      await page.close();
    }
  });
});

describe('water and frame loop', () => {
  test('the water steps and takes drops; a full drop queue refuses the ninth', async () => {
    const page = await openAquariumPage(browser, host, 'tier=mini', { width: 240, height: 360 });
    try {
      const before = await inspect(page);
      await waitFrames(page, 3);
      const later = await inspect(page);
      assert.ok(later.frame >= before.frame + 3);
      assert.ok(later.clock > before.clock);
      assert.ok(later.uniforms.flow > before.uniforms.flow);

      // Stop the loop: no steps, so drops stay queued.
      await tank(page, 'setRenderBudget', 0);
      const stopped = (await inspect(page)).frame;
      await page.waitForTimeout(400);
      assert.equal((await inspect(page)).frame, stopped, 'budget 0 draws nothing');
      const results = await check(page, () => {
        const t = window.aquariumCheck.tank;
        return Array.from({ length: 9 }, (_, i) => t.triggerRipple({ x: -1.5 + 0.3 * i, z: 0.2 }, i % 2 === 0));
      });
      assert.deepEqual(results, [true, true, true, true, true, true, true, true, false]);
      assert.equal(await tank(page, 'triggerRipple', { x: 9, z: 0 }), false, 'outside the tank');
      assert.equal(await tank(page, 'triggerRipple', { x: Number.NaN, z: 0 }), false);
      const ripples = await check(page, () => window.aquariumCheck.ripples);
      assert.equal(ripples.length, 8);
      assert.deepEqual(Object.keys(ripples[0]), ['source', 'x', 'z', 'strength', 'tier', 'time']);
      assert.deepEqual([ripples[0].source, ripples[0].tier, ripples[0].strength, ripples[1].strength], ['external', 'mini', 0.22, 0.075]);

      // Running again, the simulation takes one drop per step.
      await tank(page, 'setRenderBudget', 30);
      await waitFrames(page, 2);
      assert.equal(await tank(page, 'triggerRipple', { x: 0, z: 0 }), true);
      const s = await inspect(page);
      assert.equal(s.budget, 30);
      assert.equal(s.ripples, 9);
      assert.deepEqual(problems(page), []);
    } finally {
      await page.close();
    }
  });

  test('a lost WebGL context stops the loop; a restored one draws again', async () => {
    const page = await openAquariumPage(browser, host, 'tier=mini', { width: 240, height: 360 });
    try {
      await waitFrames(page, 12);
      await check(page, () => {
        window.aquariumCheck.lose = window.aquariumCheck.contextExtension();
        window.aquariumCheck.lose.loseContext();
      });
      await page.waitForFunction(() => window.aquariumCheck.inspect().contextLost);
      const lost = (await inspect(page)).frame;
      await page.waitForTimeout(300);
      assert.equal((await inspect(page)).frame, lost);
      await check(page, () => window.aquariumCheck.lose.restoreContext());
      await page.waitForFunction(() => !window.aquariumCheck.inspect().contextLost);
      await waitFrames(page, 3);
      const s = await inspect(page);
      assert.ok(s.frame >= 3 && s.frame < lost, `the frame counter restarts (${s.frame} after ${lost})`);
      assert.ok(s.renderer.programs > 0);
      const image = await shoot(page, 'mini-restored');
      assert.ok(lumaVariance(image) > 20, 'draws a picture after the restore');
      assert.deepEqual(
        problems(page).filter((m) => !/CONTEXT_LOST|context lost/i.test(m)),
        [],
      );
    } finally {
      await page.close();
    }
  });
});

describe('tank handle', () => {
  test('presentation, cat corner, sleeping, budget and brightness rules', async () => {
    const page = await openAquariumPage(browser, host, 'tier=mini', { width: 240, height: 360 });
    try {
      await tank(page, 'setPresentation', 'huge', 'windowed', 'orbit3d');
      assert.equal((await inspect(page)).tier, 'mini');

      // The cat corner: twice is harmless, off restores the user's camera.
      const free = (await inspect(page)).camera;
      await tank(page, 'setMiniAttached', true);
      await tank(page, 'setMiniAttached', true);
      let s = await inspect(page);
      assert.equal(s.attached, true);
      assert.equal(s.camera.fov, 25);
      assert.deepEqual(
        s.camera.target.map((v) => +v.toFixed(6)),
        [0.05, 4.42, 0],
      );
      const d = Math.hypot(...s.camera.position.map((v, i) => v - s.camera.target[i]));
      assert.ok(Math.abs(d - 24) < 1e-6);
      await tank(page, 'setMiniAttached', false);
      s = await inspect(page);
      assert.equal(s.attached, false);
      s.camera.position.forEach((v, i) => assert.ok(Math.abs(v - free.position[i]) < 1e-6));

      // Resizing the mini tank keeps the user's orbit.
      await page.setViewportSize({ width: 300, height: 360 });
      await page.waitForFunction(() => Math.abs(window.aquariumCheck.inspect().camera.aspect - 300 / 360) < 1e-9);
      s = await inspect(page);
      s.camera.position.forEach((v, i) => assert.ok(Math.abs(v - free.position[i]) < 1e-6, 'mini keeps its orbit'));

      // Leaving mini ends the lock; large refuses it and re-frames on resize.
      await tank(page, 'setMiniAttached', true);
      await tank(page, 'setPresentation', 'large', 'windowed', 'orbit3d');
      s = await inspect(page);
      assert.equal(s.attached, false);
      await tank(page, 'setMiniAttached', true);
      assert.equal((await inspect(page)).attached, false);
      const wide = s.camera.position;
      await page.setViewportSize({ width: 240, height: 360 });
      await page.waitForFunction(() => Math.abs(window.aquariumCheck.inspect().camera.aspect - 240 / 360) < 1e-9);
      await waitFrames(page, 2);
      s = await inspect(page);
      assert.ok(Math.hypot(...s.camera.position.map((v, i) => v - wide[i])) > 0.5, 'large re-frames');

      // Sleeping only counts in the immersive view and ends when leaving it.
      await tank(page, 'setSleeping', true);
      assert.equal((await inspect(page)).sleeping, false);
      await tank(page, 'setPresentation', 'wallpaper', 'windowed', 'immersive');
      await tank(page, 'setSleeping', true);
      s = await inspect(page);
      assert.equal(s.sleeping, true);
      await page.waitForTimeout(300);
      assert.equal((await inspect(page)).frame, s.frame, 'asleep: no frames');
      await tank(page, 'setPresentation', 'wallpaper', 'windowed', 'orbit3d');
      assert.equal((await inspect(page)).sleeping, false);
      await waitFrames(page, 1);

      await tank(page, 'setRenderBudget', 45);
      assert.equal((await inspect(page)).budget, 60);
      // Each accepted mode reaches the brightness uniform the fish materials
      // share (the page's one instance of the effect settings); a refused
      // one, a bare number included, leaves it.
      const brightness = await check(page, async () => {
        const { fxBrightnessUniform } = await import('/fish-lab/fx-config.js');
        const t = window.aquariumCheck.tank;
        return ['soft', 'standard', 'vivid', 'loud', 0.2].map((m) => [t.setFxBrightness(m), fxBrightnessUniform.value, t.inspect().fxBrightness]);
      });
      assert.deepEqual(brightness, [
        [true, 0.65, 'soft'],
        [true, 1, 'standard'],
        [true, 1.25, 'vivid'],
        [false, 1.25, 'vivid'],
        [false, 1.25, 'vivid'],
      ]);
      assert.deepEqual(await tank(page, 'project', [0, 0, 0]).then((p) => p.length), 3);
      assert.deepEqual(problems(page), []);
    } finally {
      await page.close();
    }
  });

  test('dispose stops the loop, frees the GPU objects and takes the canvas away', async () => {
    const page = await openAquariumPage(browser, host, 'tier=large', { width: 320, height: 240 });
    try {
      await waitFrames(page, 2);
      const before = (await inspect(page)).renderer;
      assert.ok(before.geometries > 0 && before.textures > 0);
      const after = await check(page, async () => {
        const c = window.aquariumCheck;
        c.tank.dispose();
        const frame = c.inspect().frame;
        await new Promise((done) => setTimeout(done, 300));
        const s = c.inspect();
        return { frame, later: s.frame, memory: s.renderer, canvases: document.querySelectorAll('canvas').length };
      });
      assert.equal(after.later, after.frame, 'no frames after dispose');
      assert.equal(after.canvases, 0);
      assert.deepEqual([after.memory.geometries, after.memory.textures], [0, 0]);
      assert.deepEqual(problems(page), []);
    } finally {
      await page.close();
    }
  });

  test('a click on the water ripples and feeds; a click beside the tank does nothing', async () => {
    const page = await tierPageIn('wallpaper', 'orbit3d', 'day');
    const clicks = () => check(page, () => window.aquariumCheck.ripples.filter((r) => r.source === 'click'));
    const earlier = { clicks: (await clicks()).length, drops: (await inspect(page)).foodDrops };
    // The water surface of the giant tank seen from above.
    const [x, y] = await check(page, () => {
      const t = window.aquariumCheck.tank;
      const s = t.inspect();
      const p = t.project([0.5, s.volume.level, 0.4]);
      return [((p[0] + 1) / 2) * innerWidth, ((1 - p[1]) / 2) * innerHeight];
    });
    await page.mouse.click(x, y);
    let s = await inspect(page);
    const ripples = (await clicks()).slice(earlier.clicks);
    assert.equal(ripples.length, 1);
    assert.ok(Math.abs(ripples[0].x - 0.5) < 0.2 && Math.abs(ripples[0].z - 0.4) < 0.2);
    assert.equal(ripples[0].strength, 0.22);
    assert.equal(s.foodDrops, earlier.drops + 1);
    assert.ok(s.food.pellets >= 3 && s.food.pellets <= 6, `${s.food.pellets} pellets`);
    await page.mouse.click(4, 4);
    s = await inspect(page);
    assert.equal(s.foodDrops, earlier.drops + 1);
    // The soft effect brightness dims the pellets too; the page's other
    // tests see the standard one.
    assert.equal(await tank(page, 'setFxBrightness', 'soft'), true);
    s = await inspect(page);
    assert.equal(s.food.brightness, 0.65);
    assert.equal(await tank(page, 'setFxBrightness', 'standard'), true);
  });
});

describe('decor', () => {
  const SCANNED = ['seiryu_rock_s', 'river_pebbles', 'moss_ball', 'vallisneria_tuft', 'azalea_driftwood', 'red_rotala', 'stone_lantern'];
  const policy = (page) => page.consoleMessages.filter((m) => /Content Security Policy|Refused to/i.test(m));
  const decorObjects = (page) => inspect(page).then((s) => s.decorScene.objects);
  const showDecor = (page, items) =>
    check(
      page,
      async (list) => {
        const t = window.aquariumCheck.tank;
        t.setDecor(list, null);
        await t.whenDecorReady();
        await window.aquariumCheck.waitFrames(3);
      },
      items,
    );

  test('the starting scape stands on the sand from the embedded models; every scanned kind loads', async () => {
    const page = await tierPageIn('mini', 'orbit3d', 'day');
    try {
      const bare = await shoot(page, 'mini-no-decor');
      await showDecor(page, DEFAULT_SCAPE);
      const objects = await decorObjects(page);
      assert.deepEqual(
        objects.map((o) => [o.kind, o.source]),
        DEFAULT_SCAPE.map((it) => [it.kind, it.kind === 'glass_diffuser' ? 'procedural' : 'gltf']),
      );
      assert.ok(objects.find((o) => o.kind === 'azalea_driftwood').cells > 0);
      assert.equal((await inspect(page)).decorScene.obstacles, DEFAULT_SCAPE.length);
      const image = await shoot(page, 'mini-default-scape');
      let changed = 0;
      for (let y = 240; y < 480; y += 4) for (let x = 0; x < 320; x += 4) if (Math.abs(pixel(image, x, y)[1] - pixel(bare, x, y)[1]) > 12) changed++;
      assert.ok(changed > 200, `the decor changed only ${changed} sampled pixels`);

      // The kinds the scape lacks join it, so every scanned kind shows at once.
      const more = [
        ['river_pebbles', 0.1, 1.3],
        ['moss_ball', -0.6, 1.1],
        ['stone_lantern', 1.3, -0.5],
      ].map(([kind, x, z], i) => ({ id: 7 + i, kind, pose: { x, z, yaw: 0, scale: 1 } }));
      await showDecor(page, [...DEFAULT_SCAPE, ...more]);
      const all = await decorObjects(page);
      for (const kind of SCANNED)
        assert.ok(
          all.some((o) => o.kind === kind && o.source === 'gltf'),
          `${kind}: ${JSON.stringify(all)}`,
        );
      assert.ok(all.find((o) => o.kind === 'stone_lantern').glow, 'the lantern glows');
      await shoot(page, 'mini-scanned-kinds');
      assert.deepEqual(policy(page), []);
      assert.deepEqual(problems(page), []);
    } finally {
      // The tier's page goes back to its bare sand for the other tests.
      await showDecor(page, []);
    }
  });

  test('a model that cannot be fetched turns its kind procedural and says so', async () => {
    const page = await openAquariumPage(browser, host, 'tier=mini', { width: 240, height: 360 });
    try {
      await page.route('**/assets/models/boulder_01/**', (route) => route.abort());
      await showDecor(page, [
        { id: 1, kind: 'seiryu_rock_s', pose: { x: 0.5, z: 0, yaw: 0, scale: 1 } },
        { id: 2, kind: 'river_pebbles', pose: { x: -0.8, z: 0.4, yaw: 0, scale: 1 } },
      ]);
      const objects = await decorObjects(page);
      assert.deepEqual(
        objects.map((o) => [o.kind, o.source]),
        [
          ['seiryu_rock_s', 'procedural'],
          ['river_pebbles', 'gltf'],
        ],
      );
      assert.ok(objects[0].cells > 0, 'the fallback is solid for the fish');
      assert.equal(page.consoleMessages.filter((m) => m.includes('[decor-3d] seiryu_rock_s:')).length, 1, page.consoleMessages.join('\n'));
      assert.deepEqual(policy(page), []);
    } finally {
      await page.close();
    }
  });
});
