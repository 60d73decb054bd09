// The 3D ink bottles in headless Chromium with software WebGL, all on
// one development page: refusals before any canvas, what locked and empty
// bottles and cabinets show, the model contract, the thumbnail renderer's
// release, and the few graphics contexts every view may hold.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { NodeIO } from '@gltf-transform/core';
import { launchBrowser, openCheckPage, startHost } from '../support/harness.mjs';
import { DEFAULT_OUT, bottleModelPath } from '../../tools/gen-bottle-models.mjs';

const CONTEXT_LIMIT = 4;
const LOSS_WARNINGS = /too many active webgl contexts|context lost|webglcontextlost/i;

let host;
let browser;
let page;
const served = new Map(); // path → times fetched

// The committed model, broken in one way each.
async function brokenModels() {
  const io = new NodeIO();
  const good = new Uint8Array(fs.readFileSync(bottleModelPath(DEFAULT_OUT, 't6_soulflame')));
  const edit = async (change) => {
    const doc = await io.readBinary(good);
    const nodes = doc.getRoot().listNodes();
    change(doc, (name) => nodes.find((n) => n.getName() === name));
    return Buffer.from(await io.writeBinary(doc));
  };
  const moveLiquid = (doc, node, move) => {
    const position = node('LiquidVolume').getMesh().listPrimitives()[0].getAttribute('POSITION');
    const array = position.getArray().slice();
    for (let k = 0; k < array.length; k += 3) move(array, k);
    position.setArray(array);
  };
  return {
    'good.glb': Buffer.from(good),
    'huge.glb': Buffer.concat([Buffer.from(good), Buffer.alloc(4 << 20)]),
    'no-glass.glb': await edit((doc, node) => node('GlassShell').setName('Shell')),
    'two-liquids.glb': await edit((doc, node) => {
      const copy = doc.createNode('LiquidVolume').setMesh(node('LiquidVolume').getMesh());
      doc.getRoot().listScenes()[0].listChildren()[0].addChild(copy);
    }),
    'flat-liquid.glb': await edit((doc, node) => moveLiquid(doc, node, (a, k) => (a[k + 1] = 0.4))),
    'thin-liquid.glb': await edit((doc, node) => moveLiquid(doc, node, (a, k) => (a[k + 2] = 0))),
  };
}

before(async () => {
  host = await startHost();
  browser = await launchBrowser({ webgl: true });
  const models = await brokenModels();
  const context = { width: 800, height: 900 };
  page = await openCheckPage(browser, host, '/dev/ink-bottles.html', 'bottleCheck', '', context);
  await page.route(`${host.origin}/dev/models/**`, (route) => {
    const path = new URL(route.request().url()).pathname;
    served.set(path, (served.get(path) ?? 0) + 1);
    const name = path.split('/').pop();
    if (!models[name]) return route.fulfill({ status: 404, body: 'missing' });
    return route.fulfill({ status: 200, contentType: 'model/gltf-binary', body: models[name] });
  });
});

after(async () => {
  await page?.close();
  await browser?.close();
  await host?.stop();
});

const lossWarnings = (from = 0) => page.consoleMessages.slice(from).filter((m) => LOSS_WARNINGS.test(m));
const pageErrors = () => page.consoleMessages.filter((m) => m.startsWith('pageerror:'));

describe('refusals', () => {
  test('an id that names no catalog ink throws a TypeError before any canvas is touched; the probe gives its context back', async () => {
    const result = await page.evaluate(async () => {
      const { api, contexts } = window.bottleCheck;
      const canvas = document.getElementById('spotlight');
      const probe = (await import('/fish-lab/ink-bottles-3d/renderer.js')).canCreateWebGL2();
      const liveAfterProbe = contexts.live();
      const before = contexts.made();
      const calls = {
        bottle: () => api.createInkBottle3D('t9_nothing'),
        bottleRecord: () => api.createInkBottle3D({ id: 'glow' }),
        spotlight: () => api.mountBottleSpotlight(canvas, 'not-an-ink', { interactive: true }),
        thumb: () => api.createBottleThumbCache().getThumb('t1_nope', { fillLevel: 1 }),
      };
      const thrown = {};
      for (const [name, call] of Object.entries(calls)) {
        try {
          call();
          thrown[name] = 'nothing';
        } catch (error) {
          thrown[name] = error.constructor.name;
        }
      }
      return { thrown, made: contexts.made() - before, probe, liveAfterProbe };
    });
    assert.deepEqual(result.thrown, { bottle: 'TypeError', bottleRecord: 'TypeError', spotlight: 'TypeError', thumb: 'TypeError' });
    assert.equal(result.made, 0, 'a context was made for a refused ink');
    assert.equal(result.probe, true);
    assert.equal(result.liveAfterProbe, 0, 'the WebGL 2 probe kept its context');
  });
});

describe('bottle states', () => {
  test('a locked bottle shows no liquid even at fill 1, for a procedural and the model bottle', async () => {
    const shown = await page.evaluate(async () => {
      const { api } = window.bottleCheck;
      await api.preloadBottleModels();
      const liquidShown = (id, options) => {
        const bottle = api.createInkBottle3D(id, options);
        let visible = false;
        bottle.group.traverseVisible((o) => (visible ||= /^Liquid/.test(o.name)));
        const source = bottle.group.userData.source;
        bottle.dispose();
        return [visible, source];
      };
      return {
        open: liquidShown('t3_star_cyan', { fillLevel: 1 }),
        locked: liquidShown('t3_star_cyan', { fillLevel: 1, locked: true }),
        modelOpen: liquidShown('t6_soulflame', { fillLevel: 1 }),
        modelLocked: liquidShown('t6_soulflame', { fillLevel: 1, locked: true }),
        keepsake: liquidShown('t5_coin', { fillLevel: 1, emptyKeepsake: true }),
      };
    });
    assert.deepEqual(shown, {
      open: [true, 'procedural'],
      locked: [false, 'procedural'],
      modelOpen: [true, 'model'],
      modelLocked: [false, 'model'],
      keepsake: [false, 'procedural'],
    });
  });

  test('a spotlight given a new ink without options shows it full, on the same context; its loss is told', async () => {
    const result = await page.evaluate(async () => {
      const { api, contexts, scenes } = window.bottleCheck;
      const { PROFILES } = await import('/fish-lab/ink-bottles-3d/profiles.js');
      const canvas = document.createElement('canvas');
      Object.assign(canvas.style, { width: '240px', height: '240px' });
      document.body.appendChild(canvas);
      const made = contexts.made();
      const spotlight = api.mountBottleSpotlight(canvas, 't1_pearl_aqua', { fillLevel: 0.2 });
      spotlight.setInk('t2_neon_cyan');
      const scene = scenes().findLast((s) => s.getObjectByName('Bottle_t2_neon_cyan'));
      const liquid = scene.getObjectByName('Bottle_t2_neon_cyan').getObjectByName('Liquid');
      liquid.geometry.computeBoundingBox();
      const top = liquid.geometry.boundingBox.max.y;
      const lost = [];
      spotlight.onContextLost(() => lost.push('lost'));
      canvas.getContext('webgl2').getExtension('WEBGL_lose_context').loseContext();
      await new Promise((done) => setTimeout(done, 50));
      spotlight.dispose();
      let again = 'nothing';
      try {
        api.mountBottleSpotlight(canvas, 't1_pearl_aqua');
      } catch (error) {
        again = error.constructor.name;
      }
      canvas.remove();
      return { again, top, fillTop: PROFILES[2].fillTop, contextsMade: contexts.made() - made, lost };
    });
    assert.ok(Math.abs(result.top - result.fillTop) < 0.03, `liquid top ${result.top}, fill top ${result.fillTop}`);
    assert.equal(result.contextsMade, 1);
    assert.deepEqual(result.lost, ['lost']);
    assert.equal(result.again, 'Error', 'a released canvas must be refused, not drawn on with a dead context');
  });
});

describe('spotlight by hand', () => {
  test('dragging turns the bottle 0.016 rad a pixel, the arrow keys 0.19 rad', async () => {
    const turns = await page.evaluate(() => {
      const { api, scenes } = window.bottleCheck;
      const canvas = document.createElement('canvas');
      Object.assign(canvas.style, { width: '200px', height: '200px' });
      document.body.appendChild(canvas);
      const spotlight = api.mountBottleSpotlight(canvas, 't4_rose_glitter', { interactive: true, autoRotate: false });
      const turntable = scenes()
        .findLast((s) => s.getObjectByName('Bottle_t4_rose_glitter'))
        .getObjectByName('Bottle_t4_rose_glitter').parent;
      const pointer = (type, x) => canvas.dispatchEvent(new PointerEvent(type, { clientX: x, clientY: 50, pointerId: 1, bubbles: true }));
      pointer('pointerdown', 20);
      pointer('pointermove', 70);
      pointer('pointerup', 70);
      const dragged = turntable.rotation.y;
      pointer('pointermove', 170);
      const afterRelease = turntable.rotation.y;
      canvas.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowLeft', bubbles: true }));
      canvas.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowLeft', bubbles: true }));
      const keyed = turntable.rotation.y;
      spotlight.dispose();
      canvas.remove();
      return { dragged, afterRelease, keyed };
    });
    assert.ok(Math.abs(turns.dragged - 0.8) < 1e-9, String(turns.dragged));
    assert.equal(turns.afterRelease, turns.dragged);
    assert.ok(Math.abs(turns.keyed - (0.8 - 0.38)) < 1e-9, String(turns.keyed));
  });
});

describe('cabinet', () => {
  const plates = (filter, rows) =>
    page.evaluate(
      async ([tierFilter, given]) => {
        const { api, inks, scenes } = window.bottleCheck;
        const rowsGiven = given ?? inks.map((ink) => ({ inkId: ink.id, unlocked: false, remainingPixels: 0, consumedPixels: 0, emptiedCount: 0, works: [] }));
        const container = document.getElementById('shelf');
        const shelf = api.mountBottleShelf3D(container, rowsGiven, { tierFilter, language: 'en' });
        const scene = scenes().findLast((s) => s.getObjectByName('CabinetBack'));
        const codes = [];
        const bottles = [];
        scene.traverse((o) => {
          if (o.name === 'Plate') codes.push(o.userData.plate.code);
          if (o.name.startsWith('Bottle_')) {
            let liquid = false;
            o.traverseVisible((p) => (liquid ||= /^Liquid/.test(p.name)));
            bottles.push({ id: o.userData.inkId, liquid });
          }
        });
        shelf.dispose();
        return { codes, bottles, canvases: container.querySelectorAll('canvas').length };
      },
      [filter, rows],
    );

  test('"high" with nothing owned stands all nine high bottles as silhouettes, plates in order', async () => {
    const { codes, bottles, canvases } = await plates('high');
    assert.deepEqual(codes, [
      'T7 · PRISM',
      'T7 · NEBULA',
      'T6 · SOULFLAME',
      'T6 · THUNDER',
      'T6 · GLACIER',
      'T5 · SAKURA',
      'T5 · BUBBLES',
      'T5 · FORTUNE',
      'T5 · FIREFLY',
    ]);
    assert.equal(bottles.length, 9);
    assert.ok(
      bottles.every((b) => !b.liquid),
      JSON.stringify(bottles),
    );
    assert.equal(canvases, 0, 'the disposed cabinet left its canvas');
  });

  test('an empty cabinet shows one "NO SPECIMENS" plate', async () => {
    for (const rows of [[], [{ inkId: 'nope' }]]) {
      const { codes, bottles } = await plates('low', rows);
      assert.deepEqual(codes, ['NO SPECIMENS']);
      assert.equal(bottles.length, 0);
    }
  });
});

describe('cabinet selection', () => {
  test('Enter and select() tell the caller, arrows and Escape only move; a lost context reaches the container', async () => {
    const result = await page.evaluate(async () => {
      const { api, inks } = window.bottleCheck;
      const rows = inks.map((ink) => ({ inkId: ink.id, unlocked: true, remainingPixels: 40000, consumedPixels: 0, emptiedCount: 0, works: [] }));
      const container = document.getElementById('shelf');
      const told = [];
      const shelf = api.mountBottleShelf3D(container, rows, { tierFilter: 'high', onSelect: (row) => told.push(row.inkId) });
      const canvas = container.querySelector('canvas');
      const key = (k) => canvas.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true }));
      const steps = {};
      key('ArrowRight');
      steps.arrow = [...told];
      key('ArrowRight');
      key('Enter');
      steps.enter = [...told];
      key('ArrowDown');
      key('Escape');
      steps.escape = [...told];
      shelf.select('t5_coin');
      shelf.select('t9_nothing');
      steps.select = [...told];
      let lost = 0;
      container.addEventListener('webglcontextlost', () => lost++);
      canvas.getContext('webgl2').getExtension('WEBGL_lose_context').loseContext();
      await new Promise((done) => setTimeout(done, 50));
      shelf.dispose();
      return { steps, lost };
    });
    assert.deepEqual(result.steps, {
      arrow: [],
      enter: ['t7_nebula'],
      escape: ['t7_nebula'],
      select: ['t7_nebula', 't5_coin'],
    });
    assert.equal(result.lost, 1);
  });
});

describe('model contract', () => {
  test('each broken model keeps the procedural bottle, the good one replaces it, a failed address is fetched once', async () => {
    const results = await page.evaluate(async () => {
      const { parts } = window.bottleCheck;
      const out = {};
      for (const name of ['no-glass', 'two-liquids', 'flat-liquid', 'thin-liquid', 'huge', 'good', 'missing']) {
        const models = parts.createModelRegistry({ t6_soulflame: `/dev/models/${name}.glb` });
        const bottle = parts.createBottle('t6_soulflame', {}, models);
        let changed = false;
        bottle.group.addEventListener('model-changed', () => (changed = true));
        await models.load('t6_soulflame');
        // A second bottle and load of a failed address ask nothing more.
        const again = parts.createBottle('t6_soulflame', {}, models);
        await models.load('t6_soulflame');
        out[name] = { source: bottle.group.userData.source, changed, failure: models.failure('t6_soulflame')?.message ?? null };
        bottle.dispose();
        again.dispose();
      }
      return out;
    });
    const reasons = {
      'no-glass': /GlassShell/,
      'two-liquids': /2 LiquidVolume/,
      'flat-liquid': /flat/,
      'thin-liquid': /hull planes/,
      huge: /bytes/,
      missing: /404/,
    };
    for (const [name, reason] of Object.entries(reasons)) {
      assert.equal(results[name].source, 'procedural', name);
      assert.equal(results[name].changed, false, name);
      assert.match(results[name].failure, reason, name);
    }
    assert.deepEqual(results.good, { source: 'model', changed: true, failure: null });
    for (const name of Object.keys(results))
      assert.equal(served.get(`/dev/models/${name}.glb`), 1, `${name} fetched ${served.get(`/dev/models/${name}.glb`)} times`);
  });
});

describe('graphics contexts', () => {
  test('the thumbnail renderer is given back 1,200 ms after the last thumbnail; remembered thumbnails need none', async () => {
    const steps = await page.evaluate(() => {
      const { parts, contexts } = window.bottleCheck;
      const timers = new Map();
      let nextId = 1;
      const env = {
        setTimer: (fn, ms) => (timers.set(nextId, { fn, ms }), nextId++),
        clearTimer: (id) => timers.delete(id),
        createCanvas: () => document.createElement('canvas'),
      };
      const fire = () => {
        const pending = [...timers.values()];
        timers.clear();
        for (const t of pending) t.fn();
      };
      const start = contexts.live();
      const cache = parts.createThumbCache({ size: 96 }, env);
      const first = cache.getThumb('t4_gold_dust', { fillLevel: 0.5 });
      const second = cache.getThumb('t5_sakura', { fillLevel: 0.5, locked: true });
      const out = {
        afterTwo: contexts.live() - start,
        pending: [...timers.values()].map((t) => t.ms),
        png: first.startsWith('data:image/png;base64,') && first !== second,
      };
      fire();
      out.afterRelease = contexts.live() - start;
      out.same = cache.getThumb('t4_gold_dust', { fillLevel: 0.503 }) === first;
      out.afterRemembered = contexts.live() - start;
      cache.getThumb('t4_gold_dust', { fillLevel: 0.9 });
      out.afterNew = contexts.live() - start;
      cache.dispose();
      out.afterDispose = contexts.live() - start;
      out.leftTimers = timers.size;
      return out;
    });
    assert.deepEqual(steps, {
      afterTwo: 1,
      pending: [1200],
      png: true,
      afterRelease: 0,
      same: true,
      afterRemembered: 0,
      afterNew: 1,
      afterDispose: 0,
      leftTimers: 0,
    });
  });

  test('a renderer set up ahead over tasks draws the same pictures; one its owner gives back keeps it until disposed', async () => {
    const result = await page.evaluate(async () => {
      const { parts, contexts } = window.bottleCheck;
      const asked = [];
      const env = {
        setTimer: (fn, ms) => (asked.push(ms), setTimeout(fn, ms)),
        clearTimer: (id) => clearTimeout(id),
        createCanvas: () => document.createElement('canvas'),
      };
      const start = contexts.live();
      const kept = parts.createThumbCache({ size: 96, releaseAfterMs: null }, env);
      await kept.prepare();
      const afterPrepare = contexts.live() - start;
      const states = [
        ['t4_gold_dust', { fillLevel: 0.5 }],
        ['t5_sakura', { fillLevel: 0.3, locked: true }],
      ];
      const ahead = states.map(([ink, state]) => kept.getThumb(ink, state));
      const plain = parts.createThumbCache({ size: 96 });
      const unprepared = states.map(([ink, state]) => plain.getThumb(ink, state));
      plain.dispose();
      const out = { afterPrepare, same: ahead.every((url, k) => url === unprepared[k]), timers: [...new Set(asked)], live: contexts.live() - start };
      kept.dispose();
      out.afterDispose = contexts.live() - start;
      return out;
    });
    assert.deepEqual(result, { afterPrepare: 1, same: true, timers: [0], live: 1, afterDispose: 0 });
  });

  // A call that asks a program's state waits for the graphics work asked
  // before it; asked after a draw in the same task, it holds the page until
  // that drawing is done (the environment pass took most of a second so).
  test('setting the renderer and a new thumbnail up ahead never asks a program after drawing in the same task; one drawn ahead is read back undrawn, the same pictures', async () => {
    const result = await page.evaluate(async () => {
      const { parts } = window.bottleCheck;
      const ASKS = [
        'getProgramParameter',
        'getProgramInfoLog',
        'getShaderInfoLog',
        'getShaderParameter',
        'getActiveUniform',
        'getUniformLocation',
        'getActiveAttrib',
        'getAttribLocation',
      ];
      const DRAWS = ['drawArrays', 'drawElements', 'drawArraysInstanced', 'drawElementsInstanced'];
      const COMPLETION_STATUS = 0x91b1;
      let task = 0;
      let watching = false;
      const calls = []; // [task, 'draw' or 'ask']
      function watched(canvas) {
        const getContext = canvas.getContext.bind(canvas);
        canvas.getContext = (...args) => {
          const gl = getContext(...args);
          if (gl && !gl.watched) {
            gl.watched = true;
            for (const [names, kind] of [
              [ASKS, 'ask'],
              [DRAWS, 'draw'],
            ]) {
              for (const name of names) {
                const call = gl[name].bind(gl);
                gl[name] = (...a) => {
                  // The link's completion is asked without waiting.
                  if (watching && !(name === 'getProgramParameter' && a[1] === COMPLETION_STATUS)) calls.push([task, kind]);
                  return call(...a);
                };
              }
            }
          }
          return gl;
        };
        return canvas;
      }
      const env = {
        setTimer: (fn, ms) =>
          setTimeout(() => {
            task += 1;
            fn();
          }, ms),
        clearTimer: (id) => clearTimeout(id),
        createCanvas: () => watched(document.createElement('canvas')),
      };
      const cache = parts.createThumbCache({ size: 96, releaseAfterMs: null }, env);
      const states = [
        ['t3_star_cyan', { fillLevel: 0.6 }],
        ['t5_sakura', { fillLevel: 0.2, emptyKeepsake: true }],
      ];
      watching = true;
      await cache.prepare();
      const warmed = [];
      const drawnAhead = [];
      const ahead = [];
      // Each drawn ahead, then only read back: no drawing in that task.
      let readsDrew = false;
      for (const [ink, state] of states) {
        warmed.push(await cache.warm(ink, state));
        drawnAhead.push(await cache.draw(ink, state));
        const from = calls.length;
        ahead.push(cache.getThumb(ink, state));
        readsDrew ||= calls.slice(from).some(([, kind]) => kind === 'draw');
      }
      watching = false;
      // One drawn ahead and drawn over before it is read is drawn again.
      const over = [
        ['t2_neon_pink', { fillLevel: 0.4 }],
        ['t1_pearl_aqua', { fillLevel: 0.7 }],
      ];
      drawnAhead.push(await cache.draw(...over[0]));
      ahead.push(...[over[1], over[0]].map(([ink, state]) => cache.getThumb(ink, state)).reverse());
      cache.dispose();
      const plain = parts.createThumbCache({ size: 96 });
      const unprepared = [...states, ...over].map(([ink, state]) => plain.getThumb(ink, state));
      plain.dispose();
      const drawn = new Set();
      const asksAfterDrawing = new Set();
      for (const [at, kind] of calls) {
        if (kind === 'draw') drawn.add(at);
        else if (drawn.has(at)) asksAfterDrawing.add(at);
      }
      return {
        warmed,
        drawnAhead,
        readsDrew,
        drew: drawn.size > 0,
        asked: calls.some(([, kind]) => kind === 'ask'),
        asksAfterDrawing: asksAfterDrawing.size,
        same: ahead.length === unprepared.length && ahead.every((url, k) => url === unprepared[k]),
      };
    });
    assert.deepEqual(result, {
      warmed: [true, true],
      drawnAhead: [true, true, true],
      readsDrew: false,
      drew: true,
      asked: true,
      asksAfterDrawing: 0,
      same: true,
    });
  });

  test('a thumbnail is made again once its model arrives; a lost thumbnail context throws and the next call starts afresh', async () => {
    const result = await page.evaluate(async () => {
      const { parts, contexts } = window.bottleCheck;
      const canvases = [];
      const env = {
        setTimer: () => 0,
        clearTimer: () => {},
        createCanvas: () => (canvases.push(document.createElement('canvas')), canvases.at(-1)),
      };
      const models = parts.createModelRegistry({ t6_soulflame: '/dev/models/good.glb' });
      const cache = parts.createThumbCache({ size: 64 }, env, models);
      const early = cache.getThumb('t6_soulflame', { fillLevel: 0.6 });
      await models.load('t6_soulflame');
      const arrived = cache.getThumb('t6_soulflame', { fillLevel: 0.6 });
      const again = cache.getThumb('t6_soulflame', { fillLevel: 0.6 });
      canvases[0].getContext('webgl2').getExtension('WEBGL_lose_context').loseContext();
      let thrown = 'nothing';
      try {
        cache.getThumb('t2_neon_pink', { fillLevel: 0.2 });
      } catch (error) {
        thrown = error.message;
      }
      const afresh = cache.getThumb('t2_neon_pink', { fillLevel: 0.2 }).startsWith('data:image/png');
      const live = contexts.live();
      cache.dispose();
      return { remade: early !== arrived, kept: arrived === again, thrown, afresh, canvases: canvases.length, liveBefore: live, liveAfter: contexts.live() };
    });
    assert.equal(result.remade, true, 'the thumbnail was not made again with the model');
    assert.equal(result.kept, true);
    assert.match(result.thrown, /lost/);
    assert.equal(result.afresh, true);
    assert.equal(result.canvases, 2);
    assert.equal(result.liveBefore - result.liveAfter, 1);
  });

  test('30 reveals, 30 ink changes and 10 cabinets never hold more than 4 live contexts and log no loss', async () => {
    const logged = page.consoleMessages.length;
    const result = await page.evaluate(async () => {
      const { api, contexts, inks } = window.bottleCheck;
      const frame = () => new Promise((done) => requestAnimationFrame(() => done()));
      contexts.resetMost();
      const start = contexts.live();
      const rows = inks.map((ink, k) => ({ inkId: ink.id, unlocked: k % 2 === 0, remainingPixels: k * 3000, consumedPixels: 0, emptiedCount: 0, works: [] }));
      const thumbs = api.createBottleThumbCache();
      thumbs.getThumb('t1_pearl_aqua', { fillLevel: 0.4 });
      const galleryCanvas = document.getElementById('spotlight');
      const gallery = api.mountBottleSpotlight(galleryCanvas, 't7_prism', { interactive: true });
      for (let k = 0; k < 30; k++) {
        // Every reveal draws on a canvas of its own, as the dialog makes one each time.
        const revealCanvas = document.createElement('canvas');
        Object.assign(revealCanvas.style, { width: '200px', height: '200px' });
        document.body.appendChild(revealCanvas);
        const reveal = api.mountBottleSpotlight(revealCanvas, inks[k % inks.length], { fillLevel: 1, interactive: true, autoRotate: true, celebrate: true });
        if (k === 0) await frame();
        reveal.dispose();
        revealCanvas.remove();
      }
      for (let k = 0; k < 30; k++) gallery.setInk(inks[(k * 7) % inks.length], { fillLevel: k / 30 });
      await frame();
      const container = document.getElementById('shelf');
      for (let k = 0; k < 10; k++) {
        const shelf = api.mountBottleShelf3D(container, rows, { tierFilter: k % 2 ? 'high' : 'low', selectedId: 't5_coin' });
        if (k === 0) await frame();
        shelf.dispose();
      }
      gallery.dispose();
      thumbs.dispose();
      return { most: contexts.most - start, left: contexts.live() - start };
    });
    assert.ok(result.most <= 4, `${result.most} live contexts at once`);
    assert.equal(result.left, 0, 'contexts left live');
    assert.deepEqual(lossWarnings(logged), []);
    assert.deepEqual(pageErrors(), []);
  });
});
