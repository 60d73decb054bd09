// A bottle built from a checked model template: the glass and ornaments
// (model-shell.js), the lava, flame and light (model-fire.js), a plinth and
// embers. The template's geometries are shared and never freed here.
import * as THREE from 'three';
import { bottleSeed } from './kinds.js';
import { shownLevel } from './fill.js';
import { QUALITIES } from './quality.js';
import { emberRates } from './soulflame-motion.js';
import { createEmbers, emberLanes } from './embers.js';
import { plinthMaterial } from './materials.js';
import { createModelFire } from './model-fire.js';
import { createModelShell } from './model-shell.js';

const LOCK_FADE_RATE = 16;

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

  const shell = createModelShell(template, place, own);
  const fire = createModelFire({ object, ink, template, qualityName, place, own });

  const { liquidBox, mouth, glassBox } = template;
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

  let state = { ...initialState };
  let time = 0;
  let fade = initialState.locked ? 1 : 0;

  function apply() {
    fire.show(shownLevel(state), state.locked);
    pedestal.visible = state.locked || state.emptyKeepsake;
    pedestal.material = state.locked ? dark : gold;
    shell.setFade(fade);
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
      shell.setFade(fade);
      if (state.locked) return;
      const level = shownLevel(state);
      const surface = fire.update(dt, time, state, level);
      embers.update(dt, emberRates({ level, emptyKeepsake: state.emptyKeepsake, locked: state.locked }, qualityName), surface);
    },
    dispose() {
      embers.dispose();
      for (const item of owned) item.dispose();
    },
  };
}
