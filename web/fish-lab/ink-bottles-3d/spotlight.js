// One bottle turning on a wooden stand: the gallery's detail view and the
// pack reveal. The view keeps its renderer across ink changes; a lost
// context stops it and tells the caller, who falls back to the 2D bottle.
import * as THREE from 'three';
import { resolveInk, bottleKind } from './kinds.js';
import { bottleState } from './fill.js';
import { frameBottle } from './framing.js';
import { createBottle } from './bottle.js';
import { createBottleView } from './bottle-view.js';
import { createStageProps } from './stage-props.js';
import { prefersReducedMotion } from './view-loop.js';

export const SPIN = Object.freeze({ auto: 0.34, perPixel: 0.016, perKey: 0.19 });

export function mountSpotlight(canvas, inkOrId, options = {}) {
  let ink = resolveInk(inkOrId);
  const win = canvas.ownerDocument.defaultView;
  const camera = new THREE.PerspectiveCamera(32, 1, 0.05, 80);
  const view = createBottleView(canvas, { camera, bloom: options.bloom });
  const { scene } = view;
  const stage = createStageProps(235 + ink.index);
  scene.add(stage.group);
  const turntable = new THREE.Group();
  scene.add(turntable);
  const lostListeners = new Set();
  let bottle = null;
  let aspect = 1;
  let disposed = false;
  const autoRotate = options.autoRotate !== false;

  function frame() {
    const shot = frameBottle(bottle.bounds, aspect, bottleKind(ink));
    camera.fov = shot.fov;
    camera.aspect = aspect;
    camera.position.set(...shot.position);
    camera.lookAt(...shot.target);
    camera.updateProjectionMatrix();
    view.invalidate();
  }
  const onModelChanged = () => frame();

  function show(nextInk, state) {
    if (bottle) {
      bottle.group.removeEventListener('model-changed', onModelChanged);
      bottle.dispose();
    }
    ink = nextInk;
    bottle = createBottle(ink, { ...state, quality: 'hero' });
    bottle.group.addEventListener('model-changed', onModelChanged);
    turntable.add(bottle.group);
    stage.setInkColour(ink.base);
    frame();
  }

  function resize() {
    const width = canvas.clientWidth || canvas.width || 1;
    const height = canvas.clientHeight || canvas.height || 1;
    aspect = view.resize(width, height);
    if (bottle) frame();
  }

  resize();
  stage.setCelebrate(options.celebrate === true);
  show(ink, bottleState(options));

  // Turning by hand.
  let dragging = null;
  const onPointerDown = (event) => {
    dragging = event.clientX;
    canvas.setPointerCapture?.(event.pointerId);
  };
  const onPointerMove = (event) => {
    if (dragging === null) return;
    turntable.rotation.y += (event.clientX - dragging) * SPIN.perPixel;
    dragging = event.clientX;
    view.invalidate();
  };
  const onPointerUp = () => {
    dragging = null;
  };
  const onKey = (event) => {
    if (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight') return;
    turntable.rotation.y += event.key === 'ArrowLeft' ? -SPIN.perKey : SPIN.perKey;
    view.invalidate();
    event.preventDefault();
  };
  if (options.interactive === true) {
    canvas.tabIndex = 0;
    canvas.addEventListener('pointerdown', onPointerDown);
    canvas.addEventListener('pointermove', onPointerMove);
    canvas.addEventListener('pointerup', onPointerUp);
    canvas.addEventListener('pointercancel', onPointerUp);
    canvas.addEventListener('keydown', onKey);
  }

  // A lost context is not waited back: the caller shows the 2D bottle.
  const onLost = (event) => {
    view.stop();
    for (const listener of [...lostListeners]) listener(event);
  };
  canvas.addEventListener('webglcontextlost', onLost);

  view.start((dt, moving) => {
    if (moving && autoRotate && dragging === null && !prefersReducedMotion(win)) turntable.rotation.y += SPIN.auto * dt;
    if (moving) stage.update(dt);
    bottle.update(moving ? dt : 0);
  });

  return {
    setInk(nextInk, nextOptions = {}) {
      const resolved = resolveInk(nextInk);
      if (disposed) return;
      // A new ink brings its own level and state, never the last one's.
      show(resolved, bottleState(nextOptions ?? {}));
    },
    setFillLevel(level) {
      if (disposed) return;
      bottle.setFillLevel(level);
      view.invalidate();
    },
    resize() {
      if (!disposed) resize();
    },
    // callback(event) when the context is lost; returns the unsubscribe.
    onContextLost(callback) {
      lostListeners.add(callback);
      return () => lostListeners.delete(callback);
    },
    dispose() {
      if (disposed) return;
      disposed = true;
      view.dispose(() => {
        canvas.removeEventListener('webglcontextlost', onLost);
        for (const [type, fn] of [
          ['pointerdown', onPointerDown],
          ['pointermove', onPointerMove],
          ['pointerup', onPointerUp],
          ['pointercancel', onPointerUp],
          ['keydown', onKey],
        ])
          canvas.removeEventListener(type, fn);
        bottle.group.removeEventListener('model-changed', onModelChanged);
        bottle.dispose();
        stage.dispose();
      });
      lostListeners.clear();
    },
  };
}
