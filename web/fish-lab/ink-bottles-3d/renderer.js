// The graphics contexts of the bottle views. A web process keeps only a
// few live contexts and silently drops the oldest, so every view makes one
// renderer, keeps it across ink changes and gives its context back at
// once when done; bloom only where float colour buffers exist.
import * as THREE from 'three';
import { EffectComposer } from 'three/addons/postprocessing/EffectComposer.js';
import { RenderPass } from 'three/addons/postprocessing/RenderPass.js';
import { UnrealBloomPass } from 'three/addons/postprocessing/UnrealBloomPass.js';
import { OutputPass } from 'three/addons/postprocessing/OutputPass.js';

export const BLOOM = Object.freeze({ strength: 0.48, radius: 0.55, threshold: 1.05 });
export const MAX_PIXEL_RATIO = 1.65;
const LEAST_BLOOM_PIXELS = 32;

// Whether WebGL 2 can be had here; the probe's context is given back.
export function canCreateWebGL2(doc = globalThis.document) {
  try {
    const canvas = doc.createElement('canvas');
    const gl = canvas.getContext('webgl2');
    if (!gl) return false;
    gl.getExtension('WEBGL_lose_context')?.loseContext();
    return true;
  } catch {
    return false;
  }
}

// A canvas whose context was given back holds a dead context for good.
const spentCanvases = new WeakSet();

// `preserve` keeps the drawing buffer's picture across tasks, for a canvas
// read back in a later task than the one that drew it.
export function createRenderer(canvas, { alpha = false, antialias = true, preserve = false } = {}) {
  if (spentCanvases.has(canvas)) throw new Error('this canvas gave back its graphics context: draw on a new canvas');
  const renderer = new THREE.WebGLRenderer({ canvas, alpha, antialias, preserveDrawingBuffer: preserve, powerPreference: 'low-power' });
  renderer.outputColorSpace = THREE.SRGBColorSpace;
  return renderer;
}

// Frees the renderer and its context now, not when the collector gets to it.
export function releaseRenderer(renderer) {
  spentCanvases.add(renderer.domElement);
  const lost = renderer.getContext().isContextLost();
  renderer.dispose();
  if (!lost) renderer.forceContextLoss();
}

function floatBuffers(renderer) {
  const ext = renderer.extensions;
  return ext.has('EXT_color_buffer_float') || ext.has('EXT_color_buffer_half_float');
}

// Draws scene with camera, through bloom where it is allowed and wanted.
export function createPresenter(renderer, scene, camera, wantBloom) {
  let composer = null;
  let bloomPass = null;
  let size = [1, 1];
  let ratio = 1;
  const usable = () => wantBloom && floatBuffers(renderer) && Math.min(size[0], size[1]) * ratio >= LEAST_BLOOM_PIXELS;
  function ensure() {
    if (!usable()) return null;
    if (!composer) {
      const target = new THREE.WebGLRenderTarget(size[0] * ratio, size[1] * ratio, { type: THREE.HalfFloatType });
      composer = new EffectComposer(renderer, target);
      composer.setSize(size[0], size[1]);
      composer.addPass(new RenderPass(scene, camera));
      bloomPass = new UnrealBloomPass(new THREE.Vector2(size[0], size[1]), BLOOM.strength, BLOOM.radius, BLOOM.threshold);
      composer.addPass(bloomPass);
      composer.addPass(new OutputPass());
    }
    return composer;
  }
  return {
    get bloom() {
      return composer !== null;
    },
    // Size of the view in CSS pixels, after the renderer's own setSize.
    setSize(width, height) {
      size = [Math.max(1, Math.round(width)), Math.max(1, Math.round(height))];
      ratio = renderer.getPixelRatio();
      if (composer) {
        composer.setPixelRatio(ratio);
        composer.setSize(size[0], size[1]);
      }
    },
    render() {
      const c = ensure();
      if (c) c.render();
      else renderer.render(scene, camera);
    },
    dispose() {
      if (!composer) return;
      for (const pass of composer.passes) pass.dispose();
      composer.dispose();
      composer = null;
    },
  };
}
