// The bottles' light: ACES tone mapping, a prefiltered environment of
// seven bright cards around the bottle (cool whites and blues, one warm
// card below), a sky light and three directional lights.
import * as THREE from 'three';
import { compilingRenderer, readProgramsWhenLinked } from './warm-programs.js';

export const CLEAR_COLOUR = 0x071724;
export const EXPOSURE = 1.14;

const CARDS = Object.freeze([
  { colour: 0xf4f8ff, at: [-3, 3, 2], size: [2.4, 1.6] },
  { colour: 0xdfeaff, at: [3, 2.4, 2.6], size: [1.8, 2.4] },
  { colour: 0x9cc4ff, at: [0, 3.5, -3], size: [3, 1.2] },
  { colour: 0x7fa9ff, at: [-3.5, 1, -1.5], size: [1, 3] },
  { colour: 0xeef4ff, at: [0, 5, 0], size: [2.4, 2.4] },
  { colour: 0xb7d4ff, at: [3.5, 0.5, -2], size: [1, 2.2] },
  { colour: 0xffc58a, at: [0, -3, 1.5], size: [3, 1.4] },
]);

const SIGMA = 0.02;

function environmentScene() {
  const scene = new THREE.Scene();
  scene.background = new THREE.Color(0x0a1522);
  const geometry = new THREE.PlaneGeometry(1, 1);
  for (const card of CARDS) {
    const material = new THREE.MeshBasicMaterial({ color: new THREE.Color(card.colour).multiplyScalar(2.2), side: THREE.DoubleSide });
    const mesh = new THREE.Mesh(geometry, material);
    mesh.position.set(...card.at);
    mesh.scale.set(card.size[0], card.size[1], 1);
    mesh.lookAt(0, 0.6, 0);
    scene.add(mesh);
  }
  return scene;
}

function disposeScene(scene) {
  scene.traverse((o) => {
    o.geometry?.dispose();
    o.material?.dispose();
  });
}

// The studio's light on a renderer and scene; the environment is made on
// prepare() (a view calls it before its first frame, so a view closed
// before it draws costs no environment pass), or over several tasks by
// prepareAhead(). remove() undoes it all.
export function createBottleLighting(renderer, scene) {
  const before = {
    toneMapping: renderer.toneMapping,
    exposure: renderer.toneMappingExposure,
    clear: renderer.getClearColor(new THREE.Color()),
    alpha: renderer.getClearAlpha(),
    environment: scene.environment,
  };
  renderer.toneMapping = THREE.ACESFilmicToneMapping;
  renderer.toneMappingExposure = EXPOSURE;
  renderer.setClearColor(CLEAR_COLOUR, 1);
  let environment = null;

  const lights = new THREE.Group();
  lights.name = 'BottleStudioLights';
  lights.add(new THREE.HemisphereLight(0xcfe4ff, 0x1a2230, 0.55));
  const key = new THREE.DirectionalLight(0xe8f2ff, 2.2);
  key.position.set(-3, 4, 3);
  const back = new THREE.DirectionalLight(0x5c8cff, 1.4);
  back.position.set(1, 2, -4);
  const fill = new THREE.DirectionalLight(0xffb27a, 0.7);
  fill.position.set(3, 0.5, 2);
  lights.add(key, back, fill);
  scene.add(lights);

  let removed = false;

  function build(cards) {
    const pmrem = new THREE.PMREMGenerator(renderer);
    environment = pmrem.fromScene(cards, SIGMA).texture;
    pmrem.dispose();
    scene.environment = environment;
  }

  return {
    prepare() {
      if (environment) return;
      const cards = environmentScene();
      build(cards);
      disposeScene(cards);
    },
    // The same environment, made without one long task: the pass is first
    // rehearsed, compiling its programs without drawing; they are read
    // once linked; then the pass itself only queues its drawing. `pause`
    // waits between the steps (at least one task) and resolves false to
    // stop. Resolves whether the environment is made.
    async prepareAhead(pause) {
      if (environment) return true;
      const cards = environmentScene();
      const rehearsal = new THREE.PMREMGenerator(compilingRenderer(renderer));
      let target = null;
      try {
        target = rehearsal.fromScene(cards, SIGMA);
        if (!(await pause()) || removed) return false;
        if (!(await readProgramsWhenLinked(renderer, pause)) || removed) return false;
        if (!(await pause()) || removed) return false;
        if (!environment) build(cards);
        return true;
      } finally {
        target?.dispose();
        rehearsal.dispose();
        disposeScene(cards);
      }
    },
    remove() {
      removed = true;
      scene.remove(lights);
      for (const light of lights.children) light.dispose();
      if (environment && scene.environment === environment) scene.environment = before.environment;
      environment?.dispose();
      environment = null;
      renderer.toneMapping = before.toneMapping;
      renderer.toneMappingExposure = before.exposure;
      renderer.setClearColor(before.clear, before.alpha);
    },
  };
}

// (renderer, scene) → a function that removes the lighting again.
export function setupBottleStudio(renderer, scene) {
  const lighting = createBottleLighting(renderer, scene);
  lighting.prepare();
  return lighting.remove;
}
