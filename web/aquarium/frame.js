// One frame of the tank: every part steps in a fixed order, then the
// refraction pass, the side mirrors and the final pass.
import * as THREE from 'three';
import { mirrorsFor, redrawShadows } from './frame-pacer.js';
import { LAYER_OPTICS } from './shell.js';

const bufferSize = new THREE.Vector2();

// The simulated parts move on by dt seconds.
function advance(tank, dt) {
  const { state, stage } = tank;
  tank.water.advance(dt);
  tank.decor?.update(dt, state.scene);
  tank.catGlass?.step(dt);
  tank.food?.update(dt, tank.school?.system.fish ?? [], state.volume.level);
  tank.school?.pointer(state.fishPointer);
  tank.school?.update(dt, stage.scene);
  tank.fish.update();
  tank.school?.setNight(state.scene === 'night' || state.scene === 'off' ? 1 : 0);
  const scale = state.volume.scale;
  tank.ink?.update(dt, tank.school?.system.fish ?? [], stage.renderer.getDrawingBufferSize(bufferSize).y, Math.min(scale.x, scale.y));
}

// With dt = 0 only the fish sheets are fitted to the camera again.
export function renderFrame(tank, dt) {
  const { state, U, stage } = tank;
  const { renderer, scene, camera, controls } = stage;
  renderer.info.reset();
  tank.rig.update(dt);
  if (dt > 0) advance(tank, dt);
  else tank.school?.fitSheets(camera);
  tank.water.update();
  tank.fx.update(U.clockTime.value, U.flow.value);

  // While the tank starts, only the first frame's parts are drawn: no side
  // mirrors and no post-processing until every part has come in.
  const startLayers = tank.startup?.layers() ?? null;
  const fullDue = tank.startup?.takeFullDue() ?? false;
  renderer.shadowMap.needsUpdate = state.shadowsDirty || fullDue || redrawShadows(state.frame);
  state.shadowsDirty = false;
  if (startLayers) camera.layers.mask = startLayers.body;
  else camera.layers.set(0);
  renderer.setRenderTarget(tank.water.refraction);
  renderer.render(scene, camera);
  const immersive = state.view === 'immersive';
  const mirrors = startLayers ? [] : mirrorsFor(fullDue ? 0 : state.frame, immersive);
  for (const k of mirrors) tank.mirrors.render(k, renderer, scene, camera, controls.target);
  if (startLayers) camera.layers.mask = startLayers.all;
  else camera.layers.enable(LAYER_OPTICS);
  renderer.setRenderTarget(null);
  if (state.tier === 'large' && tank.post && !startLayers) tank.post.composer.render(dt);
  else renderer.render(scene, camera);
  state.frame++;
}
