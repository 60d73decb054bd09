// The tank's volume for its tier and view, and everything sized by it: the
// shared uniforms, the lamp, the shell, the shadow box, the mirror planes,
// the swim bounds (the fish carried over) and the decor with its obstacles.
import { fitShadowBox } from './lights.js';
import { shadowBox, swimBounds, tankVolume } from './tiers.js';

// tank: the record of parts the handle assembles.
export function applyVolume(tank) {
  const { state, U, lights, shell } = tank;
  const { camera } = tank.stage;
  const before = state.bounds;
  const volume = tankVolume(state.tier, state.view, camera.aspect);
  state.volume = volume;
  U.tankScale.value.set(volume.scale.x, volume.scale.y, volume.scale.z);
  U.tankWidth.value = volume.width;
  U.tankDepth.value = volume.depth;
  U.tankLevel.value = volume.level;
  U.lampY.value = volume.lampY;
  U.lampZ.value = volume.lampZ;
  lights.lamp.position.set(0, volume.lampY - 0.2, volume.lampZ);
  shell.fit(volume);
  fitShadowBox(lights.key, shadowBox(volume));
  state.shadowsDirty = true;
  tank.mirrors.setPlanes(volume.mirrorX);
  state.bounds = swimBounds(volume, state.tier, state.view, camera.aspect, shell.sandPeak);
  tank.school?.setBounds(state.bounds, before);
  tank.decor?.setTankScale(volume.scale);
}
