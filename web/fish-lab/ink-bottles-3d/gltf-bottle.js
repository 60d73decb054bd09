// A bottle built from a checked model template: clear glass with a rim
// glow, the model's ornaments, ray-marched lava under a sloshing fill
// plane, a flame and its flickering light above the mouth, and embers.
// The template's geometries are shared and never freed here.
import * as THREE from 'three';
import { bottleSeed } from './kinds.js';
import { shownLevel } from './fill.js';
import { QUALITIES } from './quality.js';
import { LAVA_STEPS, FLAME_STEPS, createSlosh, emberRates, flameLight, flameScale } from './soulflame-motion.js';
import { flameMaterial, lavaMaterial } from './volume-shaders.js';
import { createEmbers, emberLanes } from './embers.js';
import { LOCKED_COLOR, plinthMaterial } from './materials.js';

const LOCK_FADE_RATE = 16;
const FLAME_WIDTH = 0.16;
const FLAME_HEIGHT = 0.85;

function rimMaterial() {
  return new THREE.ShaderMaterial({
    vertexShader: `varying vec3 vN; varying vec3 vV;
      void main() { vec4 w = modelMatrix * vec4(position, 1.0); vN = normalize(mat3(modelMatrix) * normal); vV = normalize(cameraPosition - w.xyz); gl_Position = projectionMatrix * viewMatrix * w; }`,
    fragmentShader: `uniform float uFade; varying vec3 vN; varying vec3 vV;
      void main() { float f = pow(1.0 - abs(dot(normalize(vN), normalize(vV))), 3.0); gl_FragColor = vec4(vec3(0.35, 0.6, 1.0) * f * uFade, f * uFade); }`,
    uniforms: { uFade: { value: 1 } },
    transparent: true,
    depthWrite: false,
    blending: THREE.AdditiveBlending,
  });
}

export function createGltfBottle(ink, template, initialState, qualityName) {
  const quality = QUALITIES[qualityName];
  const object = new THREE.Group();
  object.name = 'ModelBottle';
  const owned = [];
  const own = (item) => (owned.push(item), item);
  const toBottle = new THREE.Matrix4().copy(template.root.matrixWorld).invert();

  const place = (source, material) => {
    const mesh = new THREE.Mesh(source.geometry, material);
    mesh.matrixAutoUpdate = false;
    mesh.matrix.copy(toBottle).multiply(source.matrixWorld);
    object.add(mesh);
    return mesh;
  };

  const glassMaterial = own(
    new THREE.MeshPhysicalMaterial({
      color: 0xffffff,
      roughness: 0.04,
      metalness: 0,
      transmission: 1,
      ior: 1.46,
      thickness: 0.05,
      transparent: true,
      side: THREE.DoubleSide,
      depthWrite: false,
    }),
  );
  const rim = own(rimMaterial());
  const glass = template.glass.map((m) => {
    const mesh = place(m, glassMaterial);
    mesh.name = 'GlassShell';
    mesh.renderOrder = 3;
    const halo = place(m, rim);
    halo.renderOrder = 4;
    return mesh;
  });
  const ornaments = template.ornaments.map((m) => {
    const material = own([m.material].flat()[0].clone());
    const mesh = place(m, material);
    mesh.name = m.name || 'Ornament';
    mesh.userData.colour = material.color.clone();
    return mesh;
  });

  const lava = own(lavaMaterial(template.planes, ink.base, LAVA_STEPS[qualityName]));
  const liquid = place(template.liquid, lava);
  liquid.name = 'LiquidVolume';
  liquid.renderOrder = 1;

  const { liquidBox, mouth, glassBox } = template;
  const flameBox = own(new THREE.BoxGeometry(2 * FLAME_WIDTH, FLAME_HEIGHT, 2 * FLAME_WIDTH).translate(mouth.x, mouth.y + FLAME_HEIGHT / 2, mouth.z));
  const flame = new THREE.Mesh(flameBox, own(flameMaterial(FLAME_STEPS[qualityName])));
  flame.name = 'Flame';
  flame.renderOrder = 5;
  flame.material.uniforms.uMouth.value.copy(mouth);
  object.add(flame);

  const light = new THREE.PointLight(0xff702d, 0, 3.2, 2);
  light.position.set(mouth.x, mouth.y + 0.15, mouth.z);
  object.add(light);

  const width = Math.max(glassBox.max.x - glassBox.min.x, glassBox.max.z - glassBox.min.z);
  const pedestalGeometry = own(new THREE.CylinderGeometry(width * 0.62, width * 0.68, 0.1, 32).translate(0, glassBox.min.y - 0.05, 0));
  const gold = own(plinthMaterial(false));
  const dark = own(plinthMaterial(true));
  const pedestal = new THREE.Mesh(pedestalGeometry, gold);
  pedestal.name = 'Plinth';
  object.add(pedestal);

  if (!template.lanes) template.lanes = emberLanes(template.planes, liquidBox, bottleSeed(ink));
  const embers = createEmbers(object, {
    lanes: template.lanes,
    mouth,
    floorY: liquidBox.min.y + 0.01,
    floorRadius: 0.4 * (liquidBox.max.x - liquidBox.min.x),
    seed: bottleSeed(ink),
    particles: quality.particles,
  });

  const slosh = createSlosh();
  const eye = new THREE.Vector3();
  const inverse = new THREE.Matrix4();
  const turn = new THREE.Quaternion();
  const euler = new THREE.Euler();
  let lastYaw = 0;
  let state = { ...initialState };
  let time = 0;
  let fade = initialState.locked ? 1 : 0;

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

  function fillPlane(level) {
    const [tx, tz] = slosh.tilt;
    const n = new THREE.Vector3(tx, 1, tz).normalize();
    const y = liquidBox.min.y + (liquidBox.max.y - liquidBox.min.y) * level;
    const centre = new THREE.Vector3((liquidBox.min.x + liquidBox.max.x) / 2, y, (liquidBox.min.z + liquidBox.max.z) / 2);
    lava.uniforms.uFill.value.set(n.x, n.y, n.z, n.dot(centre));
    return y;
  }

  function applyFade() {
    const k = 1 - fade;
    rim.uniforms.uFade.value = k;
    glassMaterial.color.set(0xffffff).lerp(new THREE.Color(LOCKED_COLOR), fade);
    glassMaterial.transmission = k;
    for (const mesh of ornaments) mesh.material.color.copy(mesh.userData.colour).lerp(new THREE.Color(LOCKED_COLOR), fade);
  }

  function apply() {
    const level = shownLevel(state);
    liquid.visible = level > 0;
    const { height, width: w } = flameScale(level);
    flame.visible = !state.locked;
    flame.material.uniforms.uSize.value.set(FLAME_WIDTH * w, FLAME_HEIGHT * height);
    flame.material.uniforms.uPower.value = state.locked ? 0 : level > 0 ? 1 : 0.12;
    pedestal.visible = state.locked || state.emptyKeepsake;
    pedestal.material = state.locked ? dark : gold;
    light.visible = !state.locked;
    fillPlane(level);
    applyFade();
  }
  apply();

  return {
    object,
    bounds: { height: glassBox.max.y - glassBox.min.y, width, centreY: (glassBox.max.y + glassBox.min.y) / 2 },
    setState(next) {
      state = { ...next };
      // Unlocking shows the bottle at once; locking fades it.
      if (!state.locked) fade = 0;
      apply();
    },
    update(dt) {
      time += dt;
      const target = state.locked ? 1 : 0;
      fade = target + (fade - target) * Math.exp(-LOCK_FADE_RATE * dt);
      applyFade();
      if (state.locked) return;
      const level = shownLevel(state);
      // The turn rate pushes the liquid sideways, as a turntable does.
      const yaw = euler.setFromQuaternion(object.getWorldQuaternion(turn), 'YXZ').y;
      const delta = Math.atan2(Math.sin(yaw - lastYaw), Math.cos(yaw - lastYaw));
      lastYaw = yaw;
      slosh.step(dt, [0, dt > 0 ? Math.max(-1, Math.min(1, (delta / dt) * 0.08)) : 0], level);
      const surface = fillPlane(level);
      lava.uniforms.uTime.value = time;
      flame.material.uniforms.uTime.value = time;
      light.intensity = flameLight(time, { level, emptyKeepsake: state.emptyKeepsake, locked: state.locked });
      embers.update(dt, emberRates({ level, emptyKeepsake: state.emptyKeepsake, locked: state.locked }, qualityName), surface);
    },
    dispose() {
      embers.dispose();
      for (const item of owned) item.dispose();
    },
  };
}
