// The host element's size: the drawing buffer, the render targets and the
// camera aspect follow it in the same rendering step that laid the new size
// out, so the screen never shows the old picture stretched to the new size.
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

// Whether the host's size differs from the one the buffer was last sized
// for (a zero-sized host never does).
export function sizeChanged(tank) {
  const { host } = tank.stage;
  const width = host.clientWidth;
  const height = host.clientHeight;
  return Boolean(width && height) && (width !== tank.state.hostWidth || height !== tank.state.hostHeight);
}

// Calls onResize when the host's size has changed. The observer answers
// after layout and before paint, once per rendering step: waiting for
// another animation frame would put the stale buffer on the screen first,
// stretched, for as long as the frame in between takes.
export function watchSize(host, onResize) {
  const observer = new ResizeObserver(() => onResize());
  observer.observe(host);
  return {
    dispose() {
      observer.disconnect();
    },
  };
}
