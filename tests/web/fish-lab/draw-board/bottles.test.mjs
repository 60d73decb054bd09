// The ink bottles of the board: what a bottle shows for a gallery row, the
// 2D picture made from catalog values only, loading the 3D module, and the
// thumbnails made in small batches against an injected fake module.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { bottleVisual, fillBucket, inkBottle, inkBottleMarkup, updateBottleFallback } from '../../../../web/fish-lab/draw-board/bottle-art.js';
import { loadBottle3D } from '../../../../web/fish-lab/draw-board/bottle-3d.js';
import { IDLE_FALLBACK_MS, IDLE_TIMEOUT_MS, THUMB_LIMIT, createBottleViews } from '../../../../web/fish-lab/draw-board/bottle-views.js';
import { createReveal } from '../../../../web/fish-lab/draw-board/reveal.js';
import { INK_BY_ID } from '../../../../web/fish-lab/ink-catalog.js';
import { fakeDocument } from '../../../support/fake-dom.mjs';

describe('bottle visual', () => {
  const rows = [
    { row: { remainingPixels: 1, unlocked: true, emptiedCount: 0 }, want: { fillLevel: 0.08, locked: false, emptyKeepsake: false } },
    { row: { remainingPixels: 40000, unlocked: true, emptiedCount: 0 }, want: { fillLevel: 0.5, locked: false, emptyKeepsake: false } },
    { row: { remainingPixels: 240000, unlocked: true, emptiedCount: 0 }, want: { fillLevel: 1, locked: false, emptyKeepsake: false } },
    { row: { remainingPixels: 0, unlocked: true, emptiedCount: 1 }, want: { fillLevel: 0, locked: false, emptyKeepsake: true } },
    { row: { remainingPixels: 1e-10, unlocked: true, emptiedCount: 0 }, want: { fillLevel: 0, locked: false, emptyKeepsake: true } },
    { row: { remainingPixels: 0, unlocked: false, emptiedCount: 0 }, want: { fillLevel: 0, locked: true, emptyKeepsake: false } },
    { row: { remainingPixels: 0, unlocked: false, emptiedCount: 2 }, want: { fillLevel: 0, locked: false, emptyKeepsake: true } },
    { row: { remainingPixels: Number.NaN, unlocked: true, emptiedCount: 0 }, want: { fillLevel: 0, locked: false, emptyKeepsake: true } },
    { row: null, want: { fillLevel: 0, locked: true, emptyKeepsake: false } },
  ];
  for (const { row, want } of rows) test(`row ${JSON.stringify(row)}`, () => assert.deepEqual(bottleVisual(row), want));

  const buckets = [
    [1, 100],
    [0.999, 99],
    [0.995, 99],
    [0.5, 50],
    [0.08, 8],
    [0, 0],
    [Number.NaN, 0],
    [Infinity, 0],
    [-2, 0],
    [7, 100],
  ];
  for (const [fill, bucket] of buckets) test(`fill ${fill} is bucket ${bucket}`, () => assert.equal(fillBucket(fill), bucket));
});

// A node that answers the liquid and keeps its classes.
function fallbackNode() {
  const attributes = new Map();
  const classes = new Set();
  const liquid = { setAttribute: (name, value) => attributes.set(name, value) };
  return {
    attributes,
    classes,
    querySelector: (selector) => (selector === '.bottle-liquid' ? liquid : null),
    classList: { toggle: (name, on) => (on ? classes.add(name) : classes.delete(name)) },
  };
}

describe('2D bottle', () => {
  const fallbacks = [
    { visual: { fillLevel: 1 }, transform: 'translate(0 -9)', states: [] },
    { visual: { fillLevel: 0.5, emptyKeepsake: false }, transform: 'translate(0 8)', states: [] },
    { visual: { fillLevel: 0, emptyKeepsake: true }, transform: 'translate(0 25)', states: ['is-dry', 'is-keepsake'] },
    { visual: { fillLevel: Number.NaN, locked: true }, transform: 'translate(0 25)', states: ['is-dry', 'is-silhouette'] },
    { visual: { fillLevel: 3 }, transform: 'translate(0 -9)', states: [] },
  ];
  for (const { visual, transform, states } of fallbacks) {
    test(`the liquid and states for ${JSON.stringify(visual)}`, () => {
      const node = fallbackNode();
      updateBottleFallback(node, visual);
      assert.equal(node.attributes.get('transform'), transform);
      assert.deepEqual([...node.classes].sort(), states);
    });
  }

  test('the markup takes the catalog’s colours, whatever the record handed in says', () => {
    const markup = inkBottleMarkup({ id: 't1_pearl_aqua', base: '"/><script>alert(1)</script>', sparkle: 'url(javascript:1)', tier: 7 });
    assert.match(markup, /stop-color="#ffffff"/);
    assert.match(markup, /stop-color="#7fd8e8"/);
    assert.match(markup, /ink-bottle-t1/);
    assert.doesNotMatch(markup, /script|javascript/);
    assert.equal(inkBottleMarkup('t9_unknown'), null);
    assert.equal(inkBottleMarkup({ id: '<svg onload=alert(1)>' }), null);
  });

  test('only the tier-5 bottle carries the ink’s icon, as text', () => {
    assert.match(inkBottleMarkup('t5_sakura'), /<text [^>]*>❀<\/text>/);
    assert.doesNotMatch(inkBottleMarkup('t3_star_pink'), /<text/);
  });

  test('the picture is parsed as SVG and imported, never set as HTML', () => {
    const parsed = [];
    class Parser {
      parseFromString(text, type) {
        parsed.push(type);
        return { documentElement: { localName: 'svg', text }, getElementsByTagName: () => [] };
      }
    }
    const doc = { defaultView: { DOMParser: Parser }, importNode: (node, deep) => ({ imported: node, deep }) };
    const made = inkBottle('glow', doc);
    assert.deepEqual(parsed, ['image/svg+xml']);
    assert.equal(made.deep, true);
    assert.match(made.imported.text, /ink-bottle-t2/);
    const broken = {
      defaultView: {
        DOMParser: class {
          parseFromString = () => ({ documentElement: { localName: 'svg' }, getElementsByTagName: () => [{}] });
        },
      },
      importNode: () => assert.fail(),
    };
    assert.equal(inkBottle('glow', broken), null);
    assert.equal(inkBottle('glow', { defaultView: {}, importNode: () => assert.fail() }), null);
  });
});

// A document whose canvases answer WebGL 2 or not, noting released probes.
function glDocument(webgl2) {
  const released = [];
  const doc = {
    visibilityState: 'visible',
    getElementById: () => null,
    createElement: () => ({
      getContext: (kind) =>
        kind === 'webgl2' && webgl2 ? { getExtension: (name) => (name === 'WEBGL_lose_context' ? { loseContext: () => released.push(true) } : null) } : null,
    }),
  };
  return { doc, released };
}

const goodModule = Object.freeze({ createBottleThumbCache() {}, mountBottleSpotlight() {} });

describe('loading the 3D bottles', () => {
  const cases = [
    { name: 'no WebGL 2', webgl2: false, load: () => goodModule, want: null, loads: 0 },
    { name: 'a usable module', webgl2: true, load: () => goodModule, want: goodModule, loads: 1 },
    {
      name: 'a module that is not there',
      webgl2: true,
      load: () => Promise.reject(new TypeError('Failed to fetch dynamically imported module')),
      want: null,
      loads: 1,
    },
    { name: 'a module without the spotlight', webgl2: true, load: () => ({ createBottleThumbCache() {} }), want: null, loads: 1 },
  ];
  for (const { name, webgl2, load, want, loads } of cases) {
    test(name, async () => {
      const { doc, released } = glDocument(webgl2);
      let asked = 0;
      const module = await loadBottle3D({
        doc,
        load: () => {
          asked += 1;
          return load();
        },
      });
      assert.equal(module, want);
      assert.equal(asked, loads);
      assert.equal(released.length, webgl2 ? 1 : 0, 'the probe’s context is given back');
    });
  }

  test('the real import finds the 3D bottles beside the board', async () => {
    const module = await loadBottle3D({ doc: glDocument(true).doc });
    assert.equal(typeof module?.createBottleThumbCache, 'function');
    assert.equal(typeof module?.mountBottleSpotlight, 'function');
  });
});

// Timers and idle callbacks run by hand: `run()` fires what is due, in
// order; an idle callback is due as {ms: 'idle', timeout}. Without `idle`
// the page has no idle callbacks.
function manualTimers({ idle = true } = {}) {
  const due = [];
  const idleCallbacks = idle
    ? {
        requestIdleCallback: (fn, { timeout }) => {
          due.push({ fn, ms: 'idle', timeout });
          return due.length;
        },
        cancelIdleCallback: () => {
          due.length = 0;
        },
      }
    : {};
  return {
    due,
    ...idleCallbacks,
    setTimeout: (fn, ms) => {
      due.push({ fn, ms });
      return due.length;
    },
    clearTimeout: () => {
      due.length = 0;
    },
    async run() {
      while (due.length) {
        const { fn } = due.shift();
        await fn();
      }
    },
    // Fires the timers due, leaving the idle callbacks waiting.
    async runTimersOnly() {
      for (let at = due.findIndex((d) => d.ms !== 'idle'); at >= 0; at = due.findIndex((d) => d.ms !== 'idle')) await due.splice(at, 1)[0].fn();
    },
  };
}

// A fake 3D module noting renderers made and thumbnails drawn.
// With `setUpTask` the renderer's set-up takes a task of its own, with
// `warmTask` so does readying each thumbnail's programs and with
// `drawTask` drawing it ahead (noted in the events); readying fails from
// the `warmFailsAt`th on, drawing ahead from the `drawFailsAt`th on.
function fakeBottles({ failAt = Infinity, setUpTask = false, warmTask = false, warmFailsAt = Infinity, drawTask = false, drawFailsAt = Infinity } = {}) {
  // events: the renderer's set-up and thumbnails in order.
  const log = { caches: 0, disposed: 0, thumbs: [], events: [], drawnAhead: [] };
  const module = {
    createBottleThumbCache({ size, releaseAfterMs }) {
      assert.equal(size, 144);
      // The views give the renderer back themselves.
      assert.equal(releaseAfterMs, null);
      log.caches += 1;
      return {
        async prepare() {
          log.events.push('set-up');
          if (setUpTask) await new Promise((done) => setTimeout(done, 0));
          log.events.push('set up');
        },
        async warm(id, options) {
          assert.equal(typeof options.fillLevel, 'number');
          if (!warmTask) return true;
          log.events.push(`warm ${id}`);
          await new Promise((done) => setTimeout(done, 0));
          if (log.events.filter((e) => e.startsWith('warm ')).length >= warmFailsAt) throw new Error('context lost');
          return true;
        },
        async draw(id, options) {
          log.drawnAhead.push({ id, ...options });
          if (!drawTask) return true;
          log.events.push(`draw ${id}`);
          await new Promise((done) => setTimeout(done, 0));
          if (log.events.filter((e) => e.startsWith('draw ')).length >= drawFailsAt) throw new Error('context lost');
          return true;
        },
        getThumb(id, options) {
          if (log.thumbs.length >= failAt) throw new Error('context lost');
          log.events.push(id);
          log.thumbs.push({ id, ...options });
          return `data:image/png;base64,${id}-${options.fillLevel}`;
        },
        clear() {},
        dispose: () => {
          log.disposed += 1;
        },
      };
    },
    mountBottleSpotlight() {},
  };
  return { module, log };
}

// The views over a fake page; `loads()` counts the module's loads.
function viewsFor({ module, paused = false, hidden = false, boardHidden = null, idle = true }) {
  const timers = manualTimers({ idle });
  let refreshes = 0;
  let loads = 0;
  const section = boardHidden === null ? null : { hidden: boardHidden };
  const ctx = {
    bottleViewsPaused: paused,
    doc: {
      visibilityState: hidden ? 'hidden' : 'visible',
      getElementById: (id) => (id === 'draw-board' ? section : null),
      listeners: [],
      addEventListener(type, fn) {
        if (type === 'visibilitychange') this.listeners.push(fn);
      },
    },
    refresh: () => {
      refreshes += 1;
    },
  };
  const load = async () => {
    loads += 1;
    return module;
  };
  const views = createBottleViews(ctx, { load, timers });
  return { views, timers, ctx, section, refreshes: () => refreshes, loads: () => loads };
}

const jobsFor = (ids, { fill = 1, open = true } = {}) => {
  const shown = new Map();
  const jobs = ids.map((id) => ({ id, visual: { fillLevel: fill, locked: false, emptyKeepsake: false }, open, show: (url) => shown.set(id, url) }));
  return { jobs, shown };
};

describe('thumbnails', () => {
  const ids = ['t1_pearl_aqua', 't1_obsidian_gold', 't1_obsidian_silver', 't1_moon_white_gold', 't1_cinnabar_gold', 't1_rose_quartz', 't1_mist_blue'];

  test('open groups only, the first batch once the page is idle, then three a batch 24 ms apart, one renderer kept once nothing is pending', async () => {
    const { module, log } = fakeBottles();
    const { views, timers } = viewsFor({ module });
    const { jobs, shown } = jobsFor(ids);
    const closed = jobsFor(['t2_neon_cyan'], { open: false });
    views.request([...jobs, ...closed.jobs]);
    assert.deepEqual(timers.due, [{ fn: timers.due[0].fn, ms: 'idle', timeout: IDLE_TIMEOUT_MS }]);
    assert.equal(log.thumbs.length, 0, 'nothing is drawn before the page is idle');
    // A task queued as the batch starts runs after its first thumbnail:
    // each thumbnail is a task of its own.
    let drawnBeforeNextTask = null;
    setTimeout(() => {
      drawnBeforeNextTask = log.thumbs.length;
    }, 0);
    await timers.due.shift().fn();
    assert.equal(log.thumbs.length, 3);
    assert.equal(drawnBeforeNextTask, 1);
    assert.equal(timers.due[0]?.ms, 24);
    await timers.run();
    assert.deepEqual(
      log.thumbs.map((t) => t.id),
      ids,
    );
    assert.equal(log.caches, 1);
    assert.equal(log.disposed, 0);
    assert.equal(shown.get('t1_mist_blue'), 'data:image/png;base64,t1_mist_blue-1');
    assert.equal(closed.shown.get('t2_neon_cyan'), null);
    assert.deepEqual(views.live, { renderer: true, pending: 0, memory: ids.length });
  });

  // Making the renderer is the one slow task of a burst: it is made once
  // while the board may draw, and given back when the board stops drawing.
  const giveBack = [
    { name: 'the views are paused', stop: ({ views, ctx }) => ((ctx.bottleViewsPaused = true), views.pause()) },
    { name: 'the page hides', stop: ({ ctx }) => ((ctx.doc.visibilityState = 'hidden'), ctx.doc.listeners.forEach((fn) => fn())) },
    { name: 'the board is hidden', stop: ({ views, section }) => ((section.hidden = true), views.request(jobsFor(['t1_rose_quartz']).jobs)) },
  ];
  test('a new renderer sets itself up over tasks of its own before the first thumbnail; pausing meanwhile gives it back undrawn', async () => {
    const { module, log } = fakeBottles({ setUpTask: true });
    const { views, timers, ctx } = viewsFor({ module });
    views.request(jobsFor(ids.slice(0, 2)).jobs);
    let eventsBeforeNextTask = null;
    const first = timers.due.shift().fn();
    setTimeout(() => {
      eventsBeforeNextTask = [...log.events];
    }, 0);
    await first;
    await timers.run();
    assert.deepEqual(eventsBeforeNextTask, ['set-up']);
    assert.deepEqual(log.events, ['set-up', 'set up', ...ids.slice(0, 2)]);
    ctx.bottleViewsPaused = true;
    views.pause();
    ctx.bottleViewsPaused = false;
    views.request(jobsFor(ids.slice(2, 3)).jobs);
    const drawing = timers.due.shift().fn();
    ctx.bottleViewsPaused = true;
    views.pause();
    await drawing;
    await timers.run();
    assert.deepEqual(log.events.slice(4), ['set-up', 'set up']);
    assert.deepEqual(
      { caches: log.caches, disposed: log.disposed, live: views.live },
      { caches: 2, disposed: 2, live: { renderer: false, pending: 1, memory: 2 } },
    );
  });

  for (const { name, stop } of giveBack) {
    test(`two bursts share one renderer; it is given back once ${name}, and the next burst makes another`, async () => {
      const { module, log } = fakeBottles();
      const made = viewsFor({ module, boardHidden: false });
      const resume = () => {
        made.ctx.bottleViewsPaused = false;
        made.ctx.doc.visibilityState = 'visible';
        made.section.hidden = false;
      };
      made.views.request(jobsFor(ids.slice(0, 4)).jobs);
      await made.timers.run();
      made.views.request(jobsFor(ids.slice(0, 4), { fill: 0.3 }).jobs);
      await made.timers.run();
      assert.equal(log.thumbs.length, 8);
      assert.deepEqual({ caches: log.caches, disposed: log.disposed, live: made.views.live.renderer }, { caches: 1, disposed: 0, live: true });
      stop(made);
      await made.timers.run();
      assert.deepEqual({ caches: log.caches, disposed: log.disposed, live: made.views.live.renderer }, { caches: 1, disposed: 1, live: false });
      resume();
      made.views.request(jobsFor(ids.slice(4)).jobs);
      await made.timers.run();
      assert.deepEqual({ caches: log.caches, disposed: log.disposed, thumbs: log.thumbs.length }, { caches: 2, disposed: 1, thumbs: 11 });
    });
  }

  // Readying a thumbnail's programs takes tasks of its own, and so does
  // drawing it ahead and waiting for that drawing; the views read it back
  // only after, as it is asked for by then.
  const whileReadying = [
    {
      name: 'it is read back next',
      meanwhile: () => {},
      after: { thumbs: [['t1_pearl_aqua', 1]], disposed: 0, live: { renderer: true, pending: 0, memory: 1 }, twoD: false },
    },
    {
      name: 'asked again at another fill, it is drawn at that fill',
      meanwhile: ({ views }) => views.request(jobsFor(['t1_pearl_aqua'], { fill: 0.3 }).jobs),
      after: { thumbs: [['t1_pearl_aqua', 0.3]], disposed: 0, live: { renderer: true, pending: 0, memory: 1 }, twoD: false },
    },
    {
      name: 'paused, the renderer is given back and the thumbnail still waits',
      meanwhile: ({ views, ctx }) => ((ctx.bottleViewsPaused = true), views.pause()),
      after: { thumbs: [], disposed: 1, live: { renderer: false, pending: 1, memory: 0 }, twoD: false },
    },
    {
      name: 'failing, the renderer is given back for 2D bottles',
      failsAt: 1,
      meanwhile: () => {},
      after: { thumbs: [], disposed: 1, live: { renderer: false, pending: 0, memory: 0 }, twoD: true },
    },
  ];
  const waits = [
    { wait: 'warm', what: 'its programs are readied', events: ['warm t1_pearl_aqua'] },
    { wait: 'draw', what: 'it is drawn ahead', events: ['draw t1_pearl_aqua'] },
  ];
  for (const { wait, what, events } of waits) {
    for (const { name, failsAt, meanwhile, after } of whileReadying) {
      test(`a thumbnail waits over tasks while ${what} before it is read back; meanwhile ${name}`, async () => {
        const { module, log } = fakeBottles({ [`${wait}Task`]: true, [`${wait}FailsAt`]: failsAt });
        const made = viewsFor({ module });
        made.views.request(jobsFor(['t1_pearl_aqua']).jobs);
        const drawing = made.timers.due.shift().fn();
        await new Promise((done) => setImmediate(done));
        assert.deepEqual(log.events, ['set-up', 'set up', ...events], 'the wait starts once the renderer is set up');
        meanwhile(made);
        await drawing;
        await made.timers.run();
        assert.deepEqual({ thumbs: log.thumbs.map((t) => [t.id, t.fillLevel]), disposed: log.disposed, live: made.views.live, twoD: made.views.twoD }, after);
      });
    }
  }

  test('a thumbnail is readied, then drawn ahead at the state it is read back at, each over tasks of its own', async () => {
    const { module, log } = fakeBottles({ warmTask: true, drawTask: true });
    const made = viewsFor({ module });
    made.views.request(jobsFor(['t1_pearl_aqua'], { fill: 0.503 }).jobs);
    await made.timers.run();
    assert.deepEqual(log.events, ['set-up', 'set up', 'warm t1_pearl_aqua', 'draw t1_pearl_aqua', 't1_pearl_aqua']);
    assert.deepEqual(log.thumbs, [{ id: 't1_pearl_aqua', fillLevel: 0.5, locked: false, emptyKeepsake: false }]);
    assert.deepEqual(log.drawnAhead, log.thumbs);
  });

  test('fills in one bucket share a thumbnail, drawn at the bucket’s fill', async () => {
    const { module, log } = fakeBottles();
    const { views, timers } = viewsFor({ module });
    views.request(jobsFor(['t1_pearl_aqua'], { fill: 0.501 }).jobs);
    await timers.run();
    const again = jobsFor(['t1_pearl_aqua'], { fill: 0.504 });
    views.request(again.jobs);
    await timers.run();
    assert.deepEqual(log.thumbs, [{ id: 't1_pearl_aqua', fillLevel: 0.5, locked: false, emptyKeepsake: false }]);
    assert.equal(again.shown.get('t1_pearl_aqua'), 'data:image/png;base64,t1_pearl_aqua-0.5');
  });

  test('the board keeps the newest 160 thumbnails', async () => {
    const { module, log } = fakeBottles();
    const { views, timers } = viewsFor({ module });
    const many = jobsFor(Array.from({ length: 200 }, (_, k) => `ink${k}`));
    views.request(many.jobs);
    await timers.run();
    assert.equal(log.thumbs.length, 200);
    assert.equal(THUMB_LIMIT, 160);
    assert.equal(views.live.memory, THUMB_LIMIT);
    // The oldest forty are made again when asked for; the newest are kept.
    views.request(jobsFor(['ink0', 'ink199']).jobs);
    await timers.run();
    assert.deepEqual(
      log.thumbs.slice(200).map((t) => t.id),
      ['ink0'],
    );
  });

  test('a failed thumbnail means 2D bottles for the rest of the session', async () => {
    const { module, log } = fakeBottles({ failAt: 1 });
    const { views, timers, refreshes } = viewsFor({ module });
    views.request(jobsFor(ids).jobs);
    await timers.run();
    assert.equal(views.twoD, true);
    assert.equal(log.disposed, 1);
    assert.equal(refreshes(), 1, 'the bar is redrawn with its 2D bottles');
    const later = jobsFor(ids);
    views.request(later.jobs);
    await timers.run();
    assert.equal(log.thumbs.length, 1);
    assert.equal(timers.due.length, 0);
    assert.ok(
      [...later.shown.values()].every((url) => url === null),
      'the thumbnail made before the failure is not shown',
    );
  });

  // When the 3D module is loaded: only for buttons that are shown, and not
  // before the page has gone idle.
  const loading = [
    { name: 'paused bottle views', setup: { paused: true }, loads: 0 },
    { name: 'a hidden document', setup: { hidden: true }, loads: 0 },
    { name: 'a hidden board', setup: { boardHidden: true }, loads: 0 },
    { name: 'only closed groups', open: false, loads: 0 },
    { name: 'a page not yet idle', idleRuns: false, loads: 0 },
    { name: 'an open group on a shown board, once idle', setup: { boardHidden: false }, loads: 1 },
    { name: 'a page without idle callbacks, after its fallback wait', setup: { idle: false }, first: IDLE_FALLBACK_MS, loads: 1 },
  ];
  for (const { name, setup = {}, open = true, idleRuns = true, first = 'idle', loads } of loading) {
    test(`${name}: ${loads ? 'the module loads and thumbnails are drawn' : 'no load, no thumbnail'}`, async () => {
      const { module, log } = fakeBottles();
      const made = viewsFor({ module, ...setup });
      made.views.request(jobsFor(ids, { open }).jobs);
      if (loads) assert.equal(made.timers.due[0]?.ms, first);
      if (idleRuns) await made.timers.run();
      else await made.timers.runTimersOnly();
      assert.equal(made.loads(), loads);
      assert.equal(log.thumbs.length, loads ? ids.length : 0);
    });
  }

  test('pausing while the first batch waits for idle cancels it; the batch after the first waits only 24 ms', async () => {
    const { module, log } = fakeBottles();
    const { views, timers, ctx, loads } = viewsFor({ module });
    views.request(jobsFor(ids).jobs);
    ctx.bottleViewsPaused = true;
    views.pause();
    assert.equal(timers.due.length, 0);
    ctx.bottleViewsPaused = false;
    views.request(jobsFor(ids).jobs);
    assert.equal(timers.due[0]?.ms, 'idle');
    await timers.run();
    assert.equal(loads(), 1);
    views.request(jobsFor(ids.slice(0, 1), { fill: 0.2 }).jobs);
    assert.equal(timers.due[0]?.ms, 24);
    await timers.run();
    assert.equal(log.thumbs.length, ids.length + 1);
  });

  test('a window that was hidden at the first refresh draws its thumbnails once it shows', async () => {
    const { module, log } = fakeBottles();
    const { views, timers, ctx } = viewsFor({ module, hidden: true });
    views.request(jobsFor(ids).jobs);
    await timers.run();
    assert.equal(log.thumbs.length, 0);
    ctx.doc.visibilityState = 'visible';
    for (const listener of ctx.doc.listeners) listener();
    await timers.run();
    assert.deepEqual(
      log.thumbs.map((t) => t.id),
      ids,
    );
  });

  test('pausing mid-way gives the renderer back and draws no more', async () => {
    const { module, log } = fakeBottles();
    const { views, timers, ctx } = viewsFor({ module });
    views.request(jobsFor(ids).jobs);
    await timers.due.shift().fn();
    assert.equal(views.live.renderer, true);
    ctx.bottleViewsPaused = true;
    views.pause();
    await timers.run();
    assert.equal(views.live.renderer, false);
    assert.equal(log.thumbs.length, 3);
  });

  test('without a module the bottles stay 2D', async () => {
    const { views, timers } = viewsFor({ module: null });
    views.request(jobsFor(ids).jobs);
    await timers.run();
    assert.equal(views.twoD, true);
  });
});

describe('the reveal’s spotlight', () => {
  // A reveal on a fake document whose bottle views answer `module` while
  // `drawing.on` holds.
  function revealWith(module) {
    const doc = fakeDocument();
    const parts = new Map(
      ['reward', 'reward-tier', 'reward-bottle', 'reward-name', 'reward-text', 'reward-close'].map((name) => [
        name,
        doc.createElement(name === 'reward' ? 'dialog' : 'div'),
      ]),
    );
    const ctx = {
      doc,
      el: (name) => parts.get(name) ?? null,
      t: (key, params) => (params ? `${key} ${JSON.stringify(params)}` : key),
      language: () => 'en',
      formatNumber: (n) => n.toLocaleString('en'),
    };
    const drawing = { on: true };
    const views = { canDraw: () => drawing.on, loadModule: async () => module };
    return { reveal: createReveal(ctx, views), parts, drawing };
  }

  function spotlightModule() {
    const log = { mounted: [], disposed: 0, canvases: [] };
    const module = {
      createBottleThumbCache() {},
      mountBottleSpotlight(canvas, id, options) {
        log.mounted.push({ id, options });
        log.canvases.push(canvas);
        return { setInk() {}, setFillLevel() {}, resize() {}, dispose: () => (log.disposed += 1) };
      },
    };
    return { module, log };
  }

  const settle = () => new Promise((done) => setTimeout(done, 0));
  const ink = INK_BY_ID.t3_star_pink;

  test('the open dialog shows the tier, the name, what was given and a turning full bottle', async () => {
    const { module, log } = spotlightModule();
    const { reveal, parts } = revealWith(module);
    reveal.open({ ink, isNew: true });
    assert.equal(parts.get('reward').open, true);
    assert.equal(parts.get('reward-tier').textContent, 'T3 · tier_3');
    assert.equal(parts.get('reward-text').textContent, 'inkRewardNew {"n":"80,000"}');
    await settle();
    assert.deepEqual(log.mounted, [
      { id: 't3_star_pink', options: { fillLevel: 1, emptyKeepsake: false, locked: false, interactive: true, autoRotate: true, celebrate: true, bloom: true } },
    ]);
    assert.deepEqual(parts.get('reward-bottle').children, [log.canvases[0]]);
    assert.equal(reveal.spotlightLive, true);
  });

  const endings = [
    ['a lost context', ({ log }) => log.canvases[0].fire('webglcontextlost')],
    ['pausing the bottle views', ({ reveal }) => reveal.pause()],
    ['closing the dialog', ({ parts }) => parts.get('reward-close').click()],
  ];
  for (const [name, end] of endings) {
    test(`${name} gives the spotlight back`, async () => {
      const { module, log } = spotlightModule();
      const { reveal, parts } = revealWith(module);
      reveal.open({ ink, isNew: false });
      await settle();
      end({ log, reveal, parts });
      assert.equal(log.disposed, 1);
      assert.equal(reveal.spotlightLive, false);
      assert.ok(!parts.get('reward-bottle').children.includes(log.canvases[0]));
    });
  }

  test('no spotlight while the views may not draw, nor without the module', async () => {
    const stopped = spotlightModule();
    const paused = revealWith(stopped.module);
    paused.drawing.on = false;
    paused.reveal.open({ ink, isNew: true });
    await settle();
    assert.deepEqual(stopped.log.mounted, []);
    const without = revealWith(null);
    without.reveal.open({ ink, isNew: true });
    await settle();
    assert.equal(without.reveal.spotlightLive, false);
  });
});
