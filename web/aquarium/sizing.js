// The host element's size: the drawing buffer, the render targets and the
// camera aspect follow it, at most once per animation frame.
import { pixelRatioFor, renderSizes } from './render-size.js';
import { applyVolume } from './volume.js';

export function resizeTargets(tank) {
  const { state, post } = tank;
  if (!state.hostWidth || !state.hostHeight) return;
  const ratio = tank.stage.renderer.getPixelRatio();
  const sizes = renderSizes(state.hostWidth, state.hostHeight, ratio, {
    composer: state.tier === 'large' && post !== null,
    immersive: state.view === 'immersive',
  });
  if (post) {
    post.composer.setPixelRatio(sizes.composer.pixelRatio);
    post.composer.setSize(sizes.composer.width, sizes.composer.height);
  }
  tank.mirrors.setSize(sizes.mirror.width, sizes.mirror.height);
  tank.water.refraction.setSize(sizes.refraction.width, sizes.refraction.height);
  tank.fx.setBufferHeight(sizes.bufferHeight);
  tank.food?.setPixels(sizes.bufferHeight);
}

// A zero-sized host is ignored.
export function resize(tank) {
  const { state } = tank;
  const { host, renderer, camera } = tank.stage;
  const width = host.clientWidth;
  const height = host.clientHeight;
  if (!width || !height) return;
  state.hostWidth = width;
  state.hostHeight = height;
  renderer.setPixelRatio(pixelRatioFor(window.devicePixelRatio, width, height, state.bufferPixels));
  renderer.setSize(width, height, false);
  resizeTargets(tank);
  const aspect = width / height;
  const changed = aspect !== camera.aspect;
  camera.aspect = aspect;
  camera.updateProjectionMatrix();
  if (state.view === 'immersive' && changed) applyVolume(tank);
  tank.rig.reframe();
}

// Calls onResize once per animation frame in which the host's size changed.
export function watchSize(host, onResize) {
  let queued = 0;
  const observer = new ResizeObserver(() => {
    if (queued) return;
    queued = requestAnimationFrame(() => {
      queued = 0;
      onResize();
    });
  });
  observer.observe(host);
  return {
    dispose() {
      observer.disconnect();
      if (queued) cancelAnimationFrame(queued);
      queued = 0;
    },
  };
}
