// Thumbnails of the bottles as PNG data addresses, made synchronously by
// one offscreen renderer on a detached canvas, kept by ink, fill bucket,
// lock and keepsake, and made again once a model has arrived. The renderer
// and its context are given back 1,200 ms after the last thumbnail, or,
// for an owner that gives it back itself (releaseAfterMs: null), on
// dispose().
import * as THREE from 'three';
import { resolveInk, bottleKind } from './kinds.js';
import { bottleState, thumbKey } from './fill.js';
import { frameBottle } from './framing.js';
import { createBottle } from './bottle.js';
import { createRenderer, releaseRenderer } from './renderer.js';
import { CLEAR_COLOUR, createBottleLighting } from './studio-lights.js';
import { sharedModels } from './models.js';
import { createBoundedMemory } from '../../lib/bounded-memory.js';

export const THUMB_IDLE_MS = 1200;
export const THUMB_TURN = -0.16;
// Pictures kept: one per ink, fill bucket, lock and keepsake, the oldest
// dropped first.
export const THUMB_LIMIT = 160;
// The longest wait for the graphics work of a renderer's set-up.
export const SETTLE_LONGEST_MS = 10000;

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

// env replaces the timers and the canvas maker (tests); models the model
// registry.
export function createThumbCache({ size = 144, releaseAfterMs = THUMB_IDLE_MS } = {}, env = browserEnv(), models = sharedModels) {
  const pixels = thumbSize(size);
  const idleRelease = typeof releaseAfterMs === 'number' && Number.isFinite(releaseAfterMs) ? Math.max(0, releaseAfterMs) : null;
  const memory = createBoundedMemory(THUMB_LIMIT);
  let studio = null; // {renderer, scene, camera, lighting}
  // The latest bottle drawn with each shader program: kept (not drawn)
  // while the renderer lives, so the next thumbnail of any state finds its
  // programs compiled instead of building them again.
  const holders = new Map(); // program key → bottle
  const kept = new Set();
  let timer = null;
  let disposed = false;

  // The renderer and its scene; `lit` adds the studio's light, whose
  // environment pass is the costly part of making a renderer.
  function open({ lit = true } = {}) {
    if (!studio) {
      const canvas = env.createCanvas();
      canvas.width = pixels;
      canvas.height = pixels;
      const renderer = createRenderer(canvas, { alpha: true, antialias: false });
      renderer.setPixelRatio(1);
      renderer.setSize(pixels, pixels, false);
      const scene = new THREE.Scene();
      const lighting = createBottleLighting(renderer, scene);
      renderer.setClearColor(CLEAR_COLOUR, 0);
      studio = { renderer, scene, camera: new THREE.PerspectiveCamera(32, 1, 0.05, 60), lighting };
    }
    if (lit) studio.lighting.prepare();
    return studio;
  }

  // Resolves once the graphics work asked for so far is done (or after
  // SETTLE_LONGEST_MS), asking between tasks, so the next call that must
  // wait for it finds it done instead of holding the page.
  async function settle(made) {
    const gl = made.renderer.getContext();
    const fence = typeof gl.fenceSync === 'function' && !gl.isContextLost() ? gl.fenceSync(gl.SYNC_GPU_COMMANDS_COMPLETE, 0) : null;
    if (!fence) return;
    gl.flush();
    const until = performance.now() + SETTLE_LONGEST_MS;
    while (studio === made && !gl.isContextLost() && gl.getSyncParameter(fence, gl.SYNC_STATUS) !== gl.SIGNALED && performance.now() < until) {
      await new Promise((done) => env.setTimer(done, 0));
    }
    if (!gl.isContextLost()) gl.deleteSync(fence);
  }

  function release() {
    if (timer !== null) env.clearTimer(timer);
    timer = null;
    for (const bottle of kept) bottle.dispose();
    kept.clear();
    holders.clear();
    if (!studio) return;
    studio.lighting.remove();
    releaseRenderer(studio.renderer);
    studio = null;
  }

  function keepPrograms(renderer, bottle) {
    bottle.group.traverse((o) => {
      for (const material of [o.material].flat()) {
        const key = material && renderer.properties.get(material).currentProgram?.cacheKey;
        if (key) holders.set(key, bottle);
      }
    });
    kept.add(bottle);
    const holding = new Set(holders.values());
    for (const old of kept) {
      if (holding.has(old)) continue;
      old.dispose();
      kept.delete(old);
    }
  }

  function render(ink, state) {
    const { renderer, scene, camera } = open();
    const bottle = createBottle(ink, { ...state, quality: 'thumb' }, models);
    bottle.group.rotation.y = THUMB_TURN;
    scene.add(bottle.group);
    const view = frameBottle(bottle.bounds, 1, bottleKind(ink));
    camera.fov = view.fov;
    camera.position.set(...view.position);
    camera.lookAt(...view.target);
    camera.updateProjectionMatrix();
    bottle.update(0);
    renderer.render(scene, camera);
    if (renderer.getContext().isContextLost()) {
      // The browser took the context: no picture now; the next call starts afresh.
      scene.remove(bottle.group);
      bottle.dispose();
      release();
      throw new Error('the thumbnail renderer lost its graphics context');
    }
    const url = renderer.domElement.toDataURL('image/png');
    scene.remove(bottle.group);
    keepPrograms(renderer, bottle);
    if (!url.startsWith('data:image/png')) throw new Error('the thumbnail renderer gave no picture');
    return url;
  }

  function armRelease() {
    if (timer !== null) env.clearTimer(timer);
    timer = idleRelease === null ? null : env.setTimer(release, idleRelease);
  }

  return {
    // Makes the renderer and then its light ahead of the first thumbnail,
    // in tasks of their own, and waits between tasks until the graphics
    // work is done, so the first thumbnail does not wait for it.
    async prepare() {
      if (disposed) return;
      const made = open({ lit: false });
      await new Promise((done) => env.setTimer(done, 0));
      if (studio !== made || disposed) return;
      await settle(made);
      if (studio !== made || disposed) return;
      made.lighting.prepare();
      await settle(made);
      if (studio === made && !disposed) armRelease();
    },
    getThumb(inkOrId, options = {}) {
      if (disposed) throw new Error('the thumbnail cache is disposed');
      const ink = resolveInk(inkOrId);
      const state = bottleState(options);
      const key = thumbKey(ink.id, state);
      const withModel = models.ready(ink.id) !== null;
      const known = memory.get(key);
      if (known && (known.withModel || !models.has(ink.id) || !withModel)) return known.url;
      if (timer !== null) env.clearTimer(timer);
      timer = null;
      try {
        const url = render(ink, state);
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
