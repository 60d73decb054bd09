// The tank's lights and the light scene applied to them and to the shared
// uniforms.
import * as THREE from 'three';

export const KEY_POSITION = Object.freeze([-3.6, 12, 2]);
export const KEY_TARGET = Object.freeze([0, 0.5, 0]);

export function buildLights() {
  const hemisphere = new THREE.HemisphereLight(0xffffff, 0x584d4f, 1.0);
  const key = new THREE.DirectionalLight(0xffffff, 2.2);
  key.position.set(...KEY_POSITION);
  key.target.position.set(...KEY_TARGET);
  key.castShadow = true;
  key.shadow.mapSize.set(1024, 1024);
  Object.assign(key.shadow.camera, { left: -6.8, right: 6.8, top: 5.2, bottom: -5.2, near: 0.3, far: 17 });
  key.shadow.camera.updateProjectionMatrix();
  key.shadow.normalBias = 0.038;
  key.shadow.bias = -0.0002;
  const fill = new THREE.DirectionalLight(0xffffff, 0.45);
  fill.position.set(3.6, 4.2, -5.8);
  const lamp = new THREE.PointLight(0xffffff, 13, 9, 2);
  const group = new THREE.Group();
  group.name = 'lights';
  group.add(hemisphere, key, key.target, fill, fill.target, lamp);
  return {
    group,
    hemisphere,
    key,
    fill,
    lamp,
    dispose() {
      for (const light of [hemisphere, key, fill, lamp]) light.dispose();
    },
  };
}

// Unit vector from the key light's target to the key light.
export function keyLightDirection() {
  return new THREE.Vector3(...KEY_POSITION).sub(new THREE.Vector3(...KEY_TARGET)).normalize();
}

// Widens the key light's shadow box for a tank of this half width.
export function fitShadowBox(key, box) {
  const c = key.shadow.camera;
  c.left = -box.halfX;
  c.right = box.halfX;
  c.top = box.halfY;
  c.bottom = -box.halfY;
  c.updateProjectionMatrix();
}

// Applies theme settings (light-presets.js `themeSettings`) to the lights, the
// shared uniforms, the emitters and the renderer.
export function applyTheme(s, { lights, U, scene, renderer, railEmitter, tableEmitter, bloom }) {
  U.lightTint.value.setHex(s.lightTint).multiplyScalar(s.lightTintScale);
  U.waterHue.value.setHex(s.waterHue);
  U.causticTint.value.setHex(s.causticTint);
  U.panelLow.value.setHex(s.panelLow);
  U.panelHigh.value.setHex(s.panelHigh);
  U.roomColor.value.setHex(s.roomColor);
  U.envPower.value = s.envPower;
  U.ledStrength.value = s.ledStrength;
  scene.environmentIntensity = s.environmentIntensity;
  lights.hemisphere.color.setHex(s.hemisphere.color);
  lights.hemisphere.intensity = s.hemisphere.intensity;
  lights.key.color.setHex(s.key.color);
  lights.key.intensity = s.key.intensity;
  lights.fill.color.setHex(s.fill.color);
  lights.fill.intensity = s.fill.intensity;
  lights.lamp.color.setHex(s.lamp.color);
  lights.lamp.intensity = s.lamp.intensity;
  renderer.toneMappingExposure = s.exposure;
  if (bloom) bloom.strength = s.bloom;
  railEmitter.color.setHex(s.railEmitter.color);
  railEmitter.emissive.setHex(s.railEmitter.emissive);
  railEmitter.emissiveIntensity = s.railEmitter.intensity;
  tableEmitter.color.setHex(s.tableEmitter.color).multiplyScalar(s.tableEmitter.scale);
}
