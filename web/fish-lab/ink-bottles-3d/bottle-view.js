// The view a bottle scene draws in, shared by the spotlight and the shelf:
// one renderer on the caller's canvas, the scene and its studio lights, the
// presenter (bloom where it fits), resizing and the frame loop, and the
// release of all of it. What the scene holds and how it moves is the caller's.
import * as THREE from 'three';
import { MAX_PIXEL_RATIO, createPresenter, createRenderer, releaseRenderer } from './renderer.js';
import { createBottleLighting } from './studio-lights.js';
import { createViewLoop } from './view-loop.js';

// camera: the caller's camera; bloom: false to draw without it.
export function createBottleView(canvas, { camera, bloom }) {
  const win = canvas.ownerDocument.defaultView;
  const renderer = createRenderer(canvas);
  const scene = new THREE.Scene();
  const lighting = createBottleLighting(renderer, scene);
  const presenter = createPresenter(renderer, scene, camera, bloom !== false);
  let loop = null;

  return {
    scene,
    // Sizes the drawing buffer to width x height CSS pixels; returns the aspect.
    resize(width, height) {
      renderer.setPixelRatio(Math.min(win.devicePixelRatio || 1, MAX_PIXEL_RATIO));
      renderer.setSize(width, height, false);
      presenter.setSize(width, height);
      return width / height;
    },
    // Starts the loop: step(dt, moving) moves the scene before each frame.
    start(step) {
      loop = createViewLoop(canvas, (dt, moving) => {
        step(dt, moving);
        lighting.prepare();
        presenter.render();
      });
    },
    invalidate: () => loop?.invalidate(),
    stop: () => loop?.stop(),
    // Stops the loop, lets the caller free its scene (clear), then frees the view.
    dispose(clear) {
      loop?.stop();
      clear();
      presenter.dispose();
      lighting.remove();
      releaseRenderer(renderer);
    },
  };
}
