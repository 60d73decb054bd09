// The soulflame model's fire: ray-marched lava under a fill plane that
// sloshes as the bottle turns, and the flame with its flickering light
// above the mouth. Both volumes march in bottle space from the camera.
import * as THREE from 'three';
import { LAVA_STEPS, FLAME_STEPS, createSlosh, flameLight, flameScale } from './soulflame-motion.js';
import { flameMaterial, lavaMaterial } from './volume-shaders.js';

const FLAME_WIDTH = 0.16;
const FLAME_HEIGHT = 0.85;

// object: the bottle's group; place and own as model-shell.js's.
export function createModelFire({ object, ink, template, qualityName, place, own }) {
  const lava = own(lavaMaterial(template.planes, ink.base, LAVA_STEPS[qualityName]));
  const liquid = place(template.liquid, lava);
  liquid.name = 'LiquidVolume';
  liquid.renderOrder = 1;

  const { liquidBox, mouth } = template;
  const flameBox = own(new THREE.BoxGeometry(2 * FLAME_WIDTH, FLAME_HEIGHT, 2 * FLAME_WIDTH).translate(mouth.x, mouth.y + FLAME_HEIGHT / 2, mouth.z));
  const flame = new THREE.Mesh(flameBox, own(flameMaterial(FLAME_STEPS[qualityName])));
  flame.name = 'Flame';
  flame.renderOrder = 5;
  flame.material.uniforms.uMouth.value.copy(mouth);
  object.add(flame);

  const light = new THREE.PointLight(0xff702d, 0, 3.2, 2);
  light.position.set(mouth.x, mouth.y + 0.15, mouth.z);
  object.add(light);

  const slosh = createSlosh();
  const eye = new THREE.Vector3();
  const inverse = new THREE.Matrix4();
  const turn = new THREE.Quaternion();
  const euler = new THREE.Euler();
  let lastYaw = 0;

  // Every frame the volumes march in bottle space from the camera's place there.
  const beforeRender = (mesh) => (renderer, scene, camera) => {
    object.updateWorldMatrix(true, false);
    inverse.copy(object.matrixWorld).invert();
    eye.copy(camera.position).applyMatrix4(inverse);
    mesh.material.uniforms.uEye.value.copy(eye);
    mesh.material.uniforms.uToBottle.value.copy(mesh.matrix);
  };
  liquid.onBeforeRender = beforeRender(liquid);
  flame.onBeforeRender = beforeRender(flame);

  // Sets the fill plane at level; returns its height at the centre.
  function fillPlane(level) {
    const [tx, tz] = slosh.tilt;
    const n = new THREE.Vector3(tx, 1, tz).normalize();
    const y = liquidBox.min.y + (liquidBox.max.y - liquidBox.min.y) * level;
    const centre = new THREE.Vector3((liquidBox.min.x + liquidBox.max.x) / 2, y, (liquidBox.min.z + liquidBox.max.z) / 2);
    lava.uniforms.uFill.value.set(n.x, n.y, n.z, n.dot(centre));
    return y;
  }

  return {
    // level: the shown fill; locked: the silhouette has no fire.
    show(level, locked) {
      liquid.visible = level > 0;
      const { height, width: w } = flameScale(level);
      flame.visible = !locked;
      flame.material.uniforms.uSize.value.set(FLAME_WIDTH * w, FLAME_HEIGHT * height);
      flame.material.uniforms.uPower.value = locked ? 0 : level > 0 ? 1 : 0.12;
      light.visible = !locked;
      fillPlane(level);
    },
    // One frame of an unlocked bottle at `time`; returns the surface height.
    update(dt, time, state, level) {
      // The turn rate pushes the liquid sideways, as a turntable does.
      const yaw = euler.setFromQuaternion(object.getWorldQuaternion(turn), 'YXZ').y;
      const delta = Math.atan2(Math.sin(yaw - lastYaw), Math.cos(yaw - lastYaw));
      lastYaw = yaw;
      slosh.step(dt, [0, dt > 0 ? Math.max(-1, Math.min(1, (delta / dt) * 0.08)) : 0], level);
      const surface = fillPlane(level);
      lava.uniforms.uTime.value = time;
      flame.material.uniforms.uTime.value = time;
      light.intensity = flameLight(time, { level, emptyKeepsake: state.emptyKeepsake, locked: state.locked });
      return surface;
    },
  };
}
