// The three-dimensional tank and the handle the tank page drives it with.
// The tank is a record of parts, each a module of aquarium/ that builds its
// objects, steps them in the frame and frees them; this module assembles
// the record in construction order and answers the handle's calls.
import * as THREE from 'three';
import { ground } from './art.js';
import { createCameraRig } from './aquarium/camera-rig.js';
import { createCatGlassPort } from './aquarium/cat-glass-port.js';
import { createTankDecor } from './aquarium/decor.js';
import { watchContext } from './aquarium/context.js';
import { buildEnvironment } from './aquarium/environment.js';
import { createDrawnFish } from './aquarium/fish.js';
import { plantDecor } from './aquarium/fish-plan.js';
import { MINI_CAT_CORNER } from './aquarium/framing.js';
import { renderFrame } from './aquarium/frame.js';
import { buildInk, drawnSkins } from './aquarium/ink.js';
import { tankReport } from './aquarium/tank-report.js';
import { isScene, presets } from './aquarium/light-presets.js';
import { buildLights, keyLightDirection } from './aquarium/lights.js';
import { createFrameLoop } from './aquarium/loop.js';
import { createMirrors } from './aquarium/mirrors.js';
import { rippleDrop } from './aquarium/pointer.js';
import { createPointerInput } from './aquarium/pointer-input.js';
import { buildComposer } from './aquarium/post.js';
import { setCatCorner, setPresentation, setTheme } from './aquarium/presentation.js';
import { createTankSchool } from './aquarium/school.js';
import { buildShell } from './aquarium/shell.js';
import { createStartup } from './aquarium/startup.js';
import { resize, watchSize } from './aquarium/sizing.js';
import { createStage } from './aquarium/stage.js';
import { createTankState } from './aquarium/state.js';
import { inkWaterRecord } from './aquarium/uniforms.js';
import { WATER_DEFAULTS, createWater } from './aquarium/water.js';
import { buildWaterFx } from './aquarium/water-fx.js';
import { sharedUniforms } from './shaders.js';
import { createFeedSystem } from './fish-lab/feed-system.js';
import { FX_BRIGHTNESS, setFxBrightness } from './fish-lab/fx-config.js';

export { MINI_CAT_CORNER, presets };

// The food lives in world units with the fish; the sand and the water
// simulation work in base-tank units.
function createFood(tank) {
  const { state, water, stage } = tank;
  const food = createFeedSystem(stage.scene, {
    bounds: tank.school.bounds,
    ground: (x, z) => {
      const { scale } = state.volume;
      return ground(x / scale.x, z / scale.z) * scale.y;
    },
    waterSim: {
      drop: (x, z, radius, strength) => {
        const { scale } = state.volume;
        return water.drop(x / scale.x, z / scale.z, radius, strength);
      },
    },
  });
  food.setBrightness(FX_BRIGHTNESS[state.fxBrightness] ?? 1);
  return food;
}

// The water tuning's defaults; a handle takes the tank state's tuning over
// them with setWaterTuning.
export const params = WATER_DEFAULTS;

const DEFAULT_TEXT = Object.freeze({ tankInteraction: 'Aquarium: drag to look around, click the water to feed' });

const noop = () => {};

// host: the element the canvas fills. options.text(key) gives the page's
// localized texts (the canvas label); without it an English label is used.
// options.skins: a skin provider {prepare(record), dispose(skin)} in place
// of the drawn-fish skins, for development pages that show test fish;
// options.onSchool(school) hands such a page the school. Neither is set by
// the tank page.
export function buildAquarium(host, onRipple = noop, onDecorPick = noop, options = {}) {
  const text = typeof options.text === 'function' ? options.text : (key) => DEFAULT_TEXT[key] ?? key;

  const stage = createStage(host, text('tankInteraction'));
  const { renderer, scene, camera, halfFloat } = stage;
  const environment = buildEnvironment(renderer, halfFloat);
  const U = sharedUniforms();
  const water = createWater(renderer, halfFloat, U);
  const post = halfFloat ? buildComposer(renderer, scene, camera) : null;
  const lights = buildLights();
  scene.add(lights.group);
  const mirrors = createMirrors(halfFloat);
  const shell = buildShell(U, environment.cube.texture, mirrors.list);
  scene.add(shell.world, shell.shell);
  const fx = buildWaterFx(U, environment.cube.texture, water.refraction);
  shell.shell.add(fx.group);
  const state = createTankState(camera.aspect);

  // The record of parts. Later parts of the tank plug in where they are
  // null: the cat glass.
  const tank = {
    text,
    state,
    U,
    inkWater: inkWaterRecord(U, keyLightDirection()),
    stage,
    environment,
    water,
    post,
    lights,
    mirrors,
    shell,
    fx,
    school: createTankSchool({ scene, camera, bounds: state.bounds }),
    skins: options.skins && typeof options.skins.prepare === 'function' ? options.skins : drawnSkins,
    decor: null,
    ink: null,
    food: null,
    catGlass: null,
    // What the cat glass controller is built on, once it exists.
    catGlassPort: null,
    rig: null,
    fish: null,
    pointer: null,
    loop: null,
    startup: null,
  };
  tank.decor = createTankDecor(tank);
  if (typeof options.onSchool === 'function') options.onSchool(tank.school);

  function ripple(point, strong, source) {
    if (!point || !Number.isFinite(point.x) || !Number.isFinite(point.z)) return false;
    const { strength, radius } = rippleDrop(strong);
    const { scale } = state.volume;
    if (!water.drop(point.x / scale.x, point.z / scale.z, radius, strength)) return false;
    state.ripples++;
    onRipple(Object.freeze({ source, x: point.x, z: point.z, strength, tier: state.tier, time: U.clockTime.value }));
    return true;
  }

  // Food in world x, z; nothing given drops it at a random place.
  function feed(x, z) {
    state.foodDrops++;
    if (!tank.food) return 0;
    return tank.food.dropFood(x, z);
  }

  tank.food = createFood(tank);
  tank.ink = buildInk(tank);
  tank.rig = createCameraRig(stage, fx.surfaceMaterial, state);
  tank.fish = createDrawnFish(tank, ripple);
  tank.pointer = createPointerInput(tank, { ripple, feed, onDecorPick });
  tank.loop = createFrameLoop(state, (dt) => {
    if (!tank.startup.drawable()) return;
    renderFrame(tank, dt);
    tank.startup.drawn();
  });
  tank.catGlassPort = createCatGlassPort(tank);
  const contextWatch = watchContext(tank);

  // The decor is not in the first frame: what it is given before that frame
  // is built once the frame is out, in a task of its own so the signal
  // is not held up.
  let decorHeld = null;
  function setDecor(items, puff) {
    state.decorItems = Array.isArray(items) ? items : [];
    state.decorPuff = puff ?? null;
    if (tank.startup.firstShown) tank.decor.refresh(state.decorPuff);
    else decorHeld ??= tank.startup.whenFirst.then(() => new Promise((done) => setTimeout(done, 0))).then(() => tank.decor.refresh(state.decorPuff));
  }

  let sizeWatch = null;

  const handle = {
    get catGlass() {
      return tank.catGlass;
    },
    setPresentation: (tier, coverage, viewMode) => setPresentation(tank, tier, coverage, viewMode),
    setTheme(sceneName) {
      if (isScene(sceneName)) setTheme(tank, sceneName);
    },
    setMiniAttached: (on) => setCatCorner(tank, on),
    setRenderBudget: (fps) => tank.loop.setBudget(fps),
    setSleeping: (on) => tank.loop.setSleeping(on),
    desktopPointer: (f) => tank.pointer.desktopPointer(f),
    miniWallpaperPointer: (f) => tank.pointer.miniWallpaperPointer(f),
    // The tank state's water tuning; a missing or unreadable key is its default.
    setWaterTuning: (tuning) => water.setTuning(tuning),
    setDrawFish(list) {
      state.drawFish = Array.isArray(list) ? list.filter((f) => f && f.inTank === true) : [];
      return tank.fish.reconcile();
    },
    setFishRoster(list) {
      state.roster = Array.isArray(list) ? list : [];
      return tank.fish.reconcile();
    },
    setDecor,
    setDrawPlants(list) {
      state.plants = plantDecor(list);
      setDecor(state.decorItems, null);
    },
    previewDecorDrag(id, pose) {
      state.dragPreview = id === undefined || id === null ? null : { id, pose: pose ?? null };
      tank.decor.previewDrag(id, pose);
    },
    async whenDecorReady() {
      await decorHeld;
      return tank.decor.whenReady();
    },
    // Settle once the first frame with the water, and the first frame with
    // every part and pass, have been handed to the screen.
    whenFirstFrame: () => tank.startup.whenFirst,
    whenFullPicture: () => tank.startup.whenFull,
    dropFood(x, z) {
      return feed(x, z);
    },
    // The fish materials and the ink effects hold the shared brightness
    // uniform, so setting it reaches them all.
    setFxBrightness(mode) {
      if (typeof mode !== 'string' || !Object.hasOwn(FX_BRIGHTNESS, mode)) return false;
      state.fxBrightness = mode;
      setFxBrightness(mode);
      tank.food?.setBrightness(FX_BRIGHTNESS[mode]);
      return true;
    },
    triggerRipple(point, strong = true) {
      return ripple(point, strong, 'external');
    },
    project(p) {
      return new THREE.Vector3(p[0], p[1], p[2]).project(camera).toArray();
    },
    inspect: () => tankReport(tank),
    loaded: null,
    // Stops the loop and the input and frees every part, last built first;
    // the canvas leaves the host.
    dispose() {
      sizeWatch?.dispose();
      contextWatch.dispose();
      tank.loop.dispose();
      tank.pointer.dispose();
      tank.rig.dispose();
      tank.fish.dispose();
      tank.ink.dispose();
      tank.food.dispose();
      tank.school.dispose();
      tank.decor.dispose();
      fx.dispose();
      shell.dispose();
      mirrors.dispose();
      lights.dispose();
      post?.dispose();
      water.dispose();
      tank.environment.dispose();
      stage.dispose();
    },
  };

  setTheme(tank, 'day');
  setPresentation(tank, 'mini', 'windowed', 'orbit3d');
  resize(tank);
  sizeWatch = watchSize(host, () => resize(tank));
  handle.loaded = tank.fish.reconcile();
  tank.startup = createStartup(tank);
  return handle;
}
