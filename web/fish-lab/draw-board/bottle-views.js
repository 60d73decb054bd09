// The 3D bottle pictures of the board: thumbnails for the ink bar's
// buttons and the module behind them and the reveal's spotlight. A page
// process keeps at most 16 live WebGL contexts, so the board holds two at
// most: one thumbnail renderer and the reveal's spotlight. Making the
// renderer and its light costs several hundred milliseconds, so it sets
// itself up over tasks of its own before the first thumbnail (as does a
// thumbnail that needs new shader programs, before it is drawn; each
// thumbnail is read back in a later task than the one that drew it, once
// the drawing is done) and is kept while the board may draw; it is given
// back once the board is hidden or paused, the page hides, or a thumbnail
// fails. When the module or a thumbnail fails, the board keeps its 2D
// bottles for the session.
// Thumbnails are made only for the buttons of open groups, while the board
// and the page are shown and the views are not paused; the first batch,
// which loads the module (three.js: its fetch and compile), waits until
// the page has nothing else to do, so it never holds up the page's start.
import { loadBottle3D } from './bottle-3d.js';
import { fillBucket } from './bottle-art.js';
import { createBoundedMemory } from '../../lib/bounded-memory.js';

export const THUMB_SIZE = 144;
export const THUMB_LIMIT = 160;
export const THUMB_BATCH = 3;
export const THUMB_DELAY_MS = 24;
// The longest wait for an idle moment before the first batch, and the wait
// in a page without idle callbacks.
export const IDLE_TIMEOUT_MS = 2000;
export const IDLE_FALLBACK_MS = 250;

// Back to the event loop before the next thumbnail, so input and frames
// get their turn.
const nextTask = () => new Promise((done) => globalThis.setTimeout(done, 0));

export const thumbKey = (id, visual) => `${id}|${fillBucket(visual.fillLevel)}|${visual.locked ? 1 : 0}|${visual.emptyKeepsake ? 1 : 0}`;

// Runs work after the wait before a batch; answers its cancel. Until the
// module was asked for (`first`), the batch waits for an idle moment.
function waitToDraw(timers, first, work) {
  if (first && typeof timers.requestIdleCallback === 'function') {
    const id = timers.requestIdleCallback(work, { timeout: IDLE_TIMEOUT_MS });
    return () => timers.cancelIdleCallback?.(id);
  }
  const id = timers.setTimeout(work, first ? IDLE_FALLBACK_MS : THUMB_DELAY_MS);
  return () => timers.clearTimeout(id);
}

function boardShown(doc) {
  const section = doc.getElementById?.('draw-board');
  return !section || !section.hidden;
}

// The state a job's thumbnail is drawn at: the bucket's fill, so one
// picture serves the whole bucket.
function drawState({ fillLevel, locked, emptyKeepsake }) {
  return { fillLevel: fillBucket(fillLevel) / 100, locked, emptyKeepsake };
}

// What comes before a job's thumbnail is read back, each over tasks of its
// own on the renderer: one that needs new programs has them made first,
// then it is drawn and the drawing waited for, so neither reading it back
// nor drawing it holds the page.
const READYING = Object.freeze([(held, id, state) => held.warm(id, state), (held, id, state) => held.draw(id, state)]);

// Runs the readying steps of thumbnail `id` on `held`, answering each
// step's outcome (whether it went through) to `after`, which answers 'go'
// on or what to stop with. Answers 'read' once all went through.
async function readied(held, id, state, after) {
  for (const step of READYING) {
    let done = true;
    try {
      await step(held, id, state);
    } catch {
      done = false;
    }
    const next = after(done);
    if (next !== 'go') return next;
  }
  return 'read';
}

// Reads a readied thumbnail back, remembers and shows it; answers whether
// it did.
function shown(held, job, state, memory) {
  try {
    const url = held.getThumb(job.id, state);
    if (typeof url !== 'string' || !url.startsWith('data:image/png')) return false;
    memory.set(job.key, url);
    job.show(url);
    return true;
  } catch {
    return false;
  }
}

// `load` and `timers` stand in for the module loader and the clock in tests.
export function createBottleViews(ctx, { load = loadBottle3D, timers = globalThis } = {}) {
  const memory = createBoundedMemory(THUMB_LIMIT);
  const pending = new Map();
  let module = null;
  let failed = false;
  let renderer = null;
  // Cancels the batch that waits, null when none does.
  let cancel = null;
  let drawing = false;

  // Whether 3D pictures may be drawn now.
  const canDraw = () => !failed && !ctx.bottleViewsPaused && boardShown(ctx.doc) && ctx.doc.visibilityState !== 'hidden';
  const loadModule = () => (module ??= Promise.resolve(load({ doc: ctx.doc })).catch(() => null));

  function release() {
    const held = renderer;
    renderer = null;
    try {
      held?.dispose();
    } catch {
      /* a renderer that fails to go is gone all the same */
    }
  }

  function stop() {
    cancel?.();
    cancel = null;
    release();
  }

  function fail() {
    failed = true;
    pending.clear();
    memory.clear();
    stop();
    ctx.refresh();
  }

  function schedule() {
    if (cancel !== null || drawing || failed || pending.size === 0) return;
    cancel = waitToDraw(timers, module === null, batch);
  }

  // Makes the renderer and lets it set itself up over several tasks, so
  // the burst's first thumbnail does not wait for that work. The views give
  // it back themselves, not on the cache's idle timer. Answers whether
  // thumbnails may be drawn with it now.
  async function makeRenderer(bottles) {
    let made;
    try {
      made = bottles.createBottleThumbCache({ size: THUMB_SIZE, releaseAfterMs: null });
      renderer = made;
      await made.prepare();
    } catch {
      fail();
      return false;
    }
    if (failed || renderer !== made) return false;
    if (canDraw()) return true;
    release();
    return false;
  }

  // After each readying step of the thumbnail of `job` (pending as `id`)
  // on `held`: 'go' on, 'skip' when the job was asked again meanwhile (it
  // waits for its own turn), or else what the batch answers.
  const afterStep = (held, id, job) => (done) => {
    if (!done) return fail();
    if (failed) return false;
    if (!canDraw() || renderer !== held) return release();
    return pending.get(id) === job ? 'go' : 'skip';
  };

  // Draws up to a batch of the pending thumbnails, one a task: a batch
  // drawn in one go would hold the page for more than a frame. Requests
  // that arrive meanwhile wait for the next batch.
  // Answers whether the next batch may follow.
  async function drawBatch() {
    if (!canDraw()) return release();
    const bottles = await loadModule();
    if (failed) return false;
    if (!bottles) return fail();
    if (renderer === null && !(await makeRenderer(bottles))) return false;
    const ids = [...pending.keys()].slice(0, THUMB_BATCH);
    for (const [index, id] of ids.entries()) {
      if (index > 0) await nextTask();
      if (failed) return false;
      if (!canDraw()) return release();
      const job = pending.get(id);
      if (!job) continue;
      const held = renderer;
      const state = drawState(job.visual);
      const next = await readied(held, job.id, state, afterStep(held, id, job));
      if (next === 'skip') continue;
      if (next !== 'read') return next;
      pending.delete(id);
      if (!shown(held, job, state, memory)) return fail();
    }
    return true;
  }

  async function batch() {
    cancel = null;
    drawing = true;
    let more = false;
    try {
      more = await drawBatch();
    } finally {
      drawing = false;
    }
    if (more) schedule();
  }

  // A window shown again (or shown for the first time) draws what waited;
  // a hidden one gives its renderer back.
  ctx.doc.addEventListener?.('visibilitychange', () => {
    if (canDraw()) schedule();
    else stop();
  });

  // jobs: [{id, visual, open, show(url or null)}], one per ink button;
  // `show` gets the thumbnail, or null while the 2D bottle stands.
  function request(jobs) {
    for (const job of jobs) {
      const key = thumbKey(job.id, job.visual);
      const url = failed ? null : (memory.get(key) ?? null);
      job.show(url);
      if (url || failed) pending.delete(job.id);
      else if (job.open) pending.set(job.id, { ...job, key });
      else pending.delete(job.id);
    }
    if (canDraw()) schedule();
    else stop();
  }

  return {
    request,
    canDraw,
    loadModule,
    pause: stop,
    get twoD() {
      return failed;
    },
    // For the page's own checks.
    get live() {
      return { renderer: renderer !== null, pending: pending.size, memory: memory.size };
    },
  };
}
