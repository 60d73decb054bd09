// Thumbnails of the bottles as PNG data addresses, made synchronously by
// one offscreen renderer on a detached canvas (or drawn ahead over tasks
// and then only read back), kept by ink, fill bucket, lock and keepsake,
// and made again once a model has arrived. The renderer
// and its context are given back 1,200 ms after the last thumbnail, or,
// for an owner that gives it back itself (releaseAfterMs: null), on
// dispose().
import { resolveInk, bottleKind } from './kinds.js';
import { bottleState, thumbKey } from './fill.js';
import { frameBottle } from './framing.js';
import { createBottle } from './bottle.js';
import { createThumbStudio } from './thumb-studio.js';
import { sharedModels } from './models.js';
import { readProgramsWhenLinked } from './warm-programs.js';
import { createBoundedMemory } from '../../lib/bounded-memory.js';

export const THUMB_IDLE_MS = 1200;
export const THUMB_TURN = -0.16;
// Pictures kept: one per ink, fill bucket, lock and keepsake, the oldest
// dropped first.
export const THUMB_LIMIT = 160;

function browserEnv() {
  return {
    setTimer: (fn, ms) => setTimeout(fn, ms),
    clearTimer: (id) => clearTimeout(id),
    createCanvas: () => document.createElement('canvas'),
  };
}

export function thumbSize(size) {
  const n = typeof size === 'number' && Number.isFinite(size) ? Math.round(size) : 144;
  return Math.min(1024, Math.max(32, n));
}

// Compiles the programs of `bottle`, new to the renderer of `made`, a part
// a task, reads them once linked, then draws it once (`paint`) and waits
// for that work. Resolves false when the renderer went meanwhile.
async function warmUp(studio, made, bottle, paint) {
  const { renderer, scene, camera } = made;
  const before = new Set(renderer.info.programs);
  const onward = () => studio.pauseFor(made);
  // A task after each part that made a program: making a program's
  // source is work of its own.
  const parts = [];
  bottle.group.traverse((o) => o.material && parts.push(o));
  for (const part of parts) {
    const count = renderer.info.programs.length;
    renderer.compile(part, camera, scene);
    if (renderer.info.programs.length !== count && !(await onward())) return (bottle.dispose(), false);
  }
  if (renderer.info.programs.every((program) => before.has(program))) {
    bottle.dispose();
    return true;
  }
  studio.keepPrograms(bottle);
  if (!(await readProgramsWhenLinked(renderer, onward)) || !(await onward())) return false;
  // Another thumbnail drawn meanwhile holds these programs now.
  if (!studio.keeps(bottle)) return true;
  paint(bottle);
  return onward();
}

// The picture on the renderer's canvas as a PNG data address; reading it
// waits for the drawing still in progress. A lost context calls `lost`.
function readBack(renderer, lost) {
  if (renderer.getContext().isContextLost()) {
    // The browser took the context: no picture now; the next call starts afresh.
    lost();
    throw new Error('the thumbnail renderer lost its graphics context');
  }
  const url = renderer.domElement.toDataURL('image/png');
  if (!url.startsWith('data:image/png')) throw new Error('the thumbnail renderer gave no picture');
  return url;
}

// env replaces the timers and the canvas maker (tests); models the model
// registry.
export function createThumbCache({ size = 144, releaseAfterMs = THUMB_IDLE_MS } = {}, env = browserEnv(), models = sharedModels) {
  const pixels = thumbSize(size);
  const idleRelease = typeof releaseAfterMs === 'number' && Number.isFinite(releaseAfterMs) ? Math.max(0, releaseAfterMs) : null;
  const memory = createBoundedMemory(THUMB_LIMIT);
  const studio = createThumbStudio(pixels, env);
  let timer = null;
  let disposed = false;
  // Drawings made on the canvas, and the thumbnail draw() left on it.
  let drawings = 0;
  let drawn = null; // {made, key, withModel, at}

  function release() {
    if (timer !== null) env.clearTimer(timer);
    timer = null;
    studio.release();
  }

  // The bottle in the scene, with the camera framed on it.
  function stage(ink, state, bottle = createBottle(ink, { ...state, quality: 'thumb' }, models)) {
    const { scene, camera } = studio.current;
    bottle.group.rotation.y = THUMB_TURN;
    scene.add(bottle.group);
    const view = frameBottle(bottle.bounds, 1, bottleKind(ink));
    camera.fov = view.fov;
    camera.position.set(...view.position);
    camera.lookAt(...view.target);
    camera.updateProjectionMatrix();
    bottle.update(0);
    return bottle;
  }

  // Whether a thumbnail needs no drawing: it is remembered, and made with
  // its model where one is coming.
  function known(ink, key) {
    const withModel = models.ready(ink.id) !== null;
    const kept = memory.get(key);
    return Boolean(kept && (kept.withModel || !models.has(ink.id) || !withModel));
  }

  // Draws the bottle onto the canvas and keeps its programs.
  function paint(made, ink, state, bottle) {
    const { renderer, scene, camera } = made;
    const staged = stage(ink, state, bottle);
    renderer.render(scene, camera);
    scene.remove(staged.group);
    studio.keepPrograms(staged);
    drawings += 1;
  }

  // Whether the canvas holds this thumbnail, drawn by draw() and not drawn
  // over since.
  const onCanvas = (key, withModel) =>
    drawn !== null && drawn.made === studio.current && drawn.at === drawings && drawn.key === key && drawn.withModel === withModel;

  function armRelease() {
    if (timer !== null) env.clearTimer(timer);
    timer = idleRelease === null ? null : env.setTimer(release, idleRelease);
  }

  return {
    // Makes the renderer and then its light ahead of the first thumbnail,
    // in tasks of their own, and waits between tasks until the graphics
    // work is done, so neither the light nor the first thumbnail waits
    // for it.
    async prepare() {
      if (disposed) return;
      const made = studio.open({ lit: false });
      const onward = () => studio.pauseFor(made);
      if (!(await onward())) return;
      if (!(await made.lighting.prepareAhead(onward))) return;
      if (await onward()) armRelease();
    },
    // Readies what a thumbnail's first drawing needs, in tasks of its own
    // on a prepared renderer, so that getThumb() for it then only draws.
    // Resolves false when stopped (the renderer went); a thumbnail that
    // needs no new program costs a compile check.
    async warm(inkOrId, options = {}) {
      const made = studio.current;
      if (disposed || !made) return false;
      const ink = resolveInk(inkOrId);
      const state = bottleState(options);
      if (known(ink, thumbKey(ink.id, state))) return true;
      const bottle = createBottle(ink, { ...state, quality: 'thumb' }, models);
      return warmUp(studio, made, bottle, (warmed) => paint(made, ink, state, warmed));
    },
    // Draws a thumbnail on a prepared renderer and waits, between tasks,
    // until that drawing is done, so that getThumb() for it then only reads
    // it back (the canvas keeps its picture across tasks) instead of
    // waiting for the drawing. Resolves false when stopped (the renderer
    // went); a remembered thumbnail needs no drawing.
    async draw(inkOrId, options = {}) {
      if (disposed || !studio.current) return false;
      const ink = resolveInk(inkOrId);
      const state = bottleState(options);
      const key = thumbKey(ink.id, state);
      if (known(ink, key)) return true;
      const withModel = models.ready(ink.id) !== null;
      const made = studio.open();
      paint(made, ink, state);
      drawn = { made, key, withModel, at: drawings };
      return studio.pauseFor(made);
    },
    getThumb(inkOrId, options = {}) {
      if (disposed) throw new Error('the thumbnail cache is disposed');
      const ink = resolveInk(inkOrId);
      const state = bottleState(options);
      const key = thumbKey(ink.id, state);
      const withModel = models.ready(ink.id) !== null;
      if (known(ink, key)) return memory.get(key).url;
      if (timer !== null) env.clearTimer(timer);
      timer = null;
      try {
        if (!onCanvas(key, withModel)) paint(studio.open(), ink, state);
        drawn = null;
        const url = readBack(studio.current.renderer, release);
        memory.set(key, { url, withModel });
        return url;
      } finally {
        armRelease();
      }
    },
    clear: () => memory.clear(),
    dispose() {
      disposed = true;
      release();
      memory.clear();
    },
  };
}
