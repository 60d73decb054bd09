// The thumbnails' offscreen renderer on a detached canvas: its scene,
// camera and light, the bottles that keep its shader programs alive, the
// wait between set-up steps for its graphics work, and its release.
import * as THREE from 'three';
import { createRenderer, releaseRenderer } from './renderer.js';
import { CLEAR_COLOUR, createBottleLighting } from './studio-lights.js';

// The longest wait for the graphics work of a renderer's set-up.
export const SETTLE_LONGEST_MS = 10000;

// env: {setTimer, createCanvas}.
export function createThumbStudio(pixels, env) {
  let studio = null; // {renderer, scene, camera, lighting}
  // The latest bottle drawn with each shader program: kept (not drawn)
  // while the renderer lives, so the next thumbnail of any state finds its
  // programs compiled instead of building them again.
  const holders = new Map(); // program key → bottle
  const kept = new Set();

  // The renderer and its scene; `lit` adds the studio's light, whose
  // environment pass is the costly part of making a renderer.
  function open({ lit = true } = {}) {
    if (!studio) {
      const canvas = env.createCanvas();
      canvas.width = pixels;
      canvas.height = pixels;
      // A thumbnail may be drawn in one task and read back in a later one.
      const renderer = createRenderer(canvas, { alpha: true, antialias: false, preserve: true });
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

  // Waits a task, then for the graphics work asked so far; resolves
  // whether `made` is still the renderer to go on with.
  async function pauseFor(made) {
    await new Promise((done) => env.setTimer(done, 0));
    if (studio !== made) return false;
    await settle(made);
    return studio === made;
  }

  function keepPrograms(bottle) {
    const { renderer } = studio;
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

  function release() {
    for (const bottle of kept) bottle.dispose();
    kept.clear();
    holders.clear();
    if (!studio) return;
    studio.lighting.remove();
    releaseRenderer(studio.renderer);
    studio = null;
  }

  return {
    open,
    get current() {
      return studio;
    },
    pauseFor,
    keepPrograms,
    keeps: (bottle) => kept.has(bottle),
    release,
  };
}
