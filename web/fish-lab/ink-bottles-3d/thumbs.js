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
import { CLEAR_COLOUR, setupBottleStudio } from './studio-lights.js';
import { sharedModels } from './models.js';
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

// env replaces the timers and the canvas maker (tests); models the model
// registry.
export function createThumbCache({ size = 144, releaseAfterMs = THUMB_IDLE_MS } = {}, env = browserEnv(), models = sharedModels) {
  const pixels = thumbSize(size);
  const idleRelease = typeof releaseAfterMs === 'number' && Number.isFinite(releaseAfterMs) ? Math.max(0, releaseAfterMs) : null;
  const memory = createBoundedMemory(THUMB_LIMIT);
  let studio = null; // {renderer, scene, camera, removeLights}
  // The latest bottle drawn with each shader program: kept (not drawn)
  // while the renderer lives, so the next thumbnail of any state finds its
  // programs compiled instead of building them again.
  const holders = new Map(); // program key → bottle
  const kept = new Set();
  let timer = null;
  let disposed = false;

  function open() {
    if (studio) return studio;
    const canvas = env.createCanvas();
    canvas.width = pixels;
    canvas.height = pixels;
    const renderer = createRenderer(canvas, { alpha: true, antialias: false });
    renderer.setPixelRatio(1);
    renderer.setSize(pixels, pixels, false);
    const scene = new THREE.Scene();
    const removeLights = setupBottleStudio(renderer, scene);
    renderer.setClearColor(CLEAR_COLOUR, 0);
    studio = { renderer, scene, camera: new THREE.PerspectiveCamera(32, 1, 0.05, 60), removeLights };
    return studio;
  }

  function release() {
    if (timer !== null) env.clearTimer(timer);
    timer = null;
    for (const bottle of kept) bottle.dispose();
    kept.clear();
    holders.clear();
    if (!studio) return;
    studio.removeLights();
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

  return {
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
        if (idleRelease !== null) timer = env.setTimer(release, idleRelease);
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
