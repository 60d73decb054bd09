// The tank's record of parts, built in construction order: the stage and
// what the first frame draws, then the parts that step with the frame.
// Later parts of the tank plug in where the record holds null.
import { ground } from '../art.js';
import { createCameraRig } from './camera-rig.js';
import { createCatGlassPort } from './cat-glass-port.js';
import { watchContext } from './context.js';
import { createTankDecor } from './decor.js';
import { doodleSkins } from './doodle-skins.js';
import { buildEnvironment } from './environment.js';
import { createDrawnFish } from './fish.js';
import { renderFrame } from './frame.js';
import { buildInk, drawnSkins } from './ink.js';
import { buildLights, keyLightDirection } from './lights.js';
import { createFrameLoop } from './loop.js';
import { createMirrors } from './mirrors.js';
import { rippleDrop } from './pointer.js';
import { createPointerInput } from './pointer-input.js';
import { buildComposer } from './post.js';
import { createTankSchool } from './school.js';
import { resize, sizeChanged } from './sizing.js';
import { buildShell } from './shell.js';
import { createStage } from './stage.js';
import { createTankState } from './state.js';
import { inkWaterRecord } from './uniforms.js';
import { createWater } from './water.js';
import { buildWaterFx } from './water-fx.js';
import { sharedUniforms } from '../shaders.js';
import { createCatGlass } from '../fish-lab/cat-glass.js';
import { createFeedSystem } from '../fish-lab/feed-system.js';
import { FX_BRIGHTNESS } from '../fish-lab/fx-config.js';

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

// The stage, the room, the water, the glass and the lights.
function buildScene(host, text) {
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
  return { stage, environment, U, water, post, lights, mirrors, shell, fx };
}

// A ripple at a world point; false when the point or the drop is refused.
function rippler(tank, onRipple) {
  return (point, strong, source) => {
    if (!point || !Number.isFinite(point.x) || !Number.isFinite(point.z)) return false;
    const { state, water, U } = tank;
    const { strength, radius } = rippleDrop(strong);
    const { scale } = state.volume;
    if (!water.drop(point.x / scale.x, point.z / scale.z, radius, strength)) return false;
    state.ripples++;
    onRipple(Object.freeze({ source, x: point.x, z: point.z, strength, tier: state.tier, time: U.clockTime.value }));
    return true;
  };
}

// Food in world x, z; nothing given drops it at a random place.
function feeder(tank) {
  return (x, z) => {
    tank.state.foodDrops++;
    if (!tank.food) return 0;
    return tank.food.dropFood(x, z);
  };
}

// text(key) gives the page's texts; hooks: {onRipple, onDecorPick, skins,
// onSchool, qa} as buildAquarium takes them.
export function assembleTank(host, text, hooks) {
  const scene = buildScene(host, text);
  const state = createTankState(scene.stage.camera.aspect);
  const tank = {
    text,
    state,
    ...scene,
    inkWater: inkWaterRecord(scene.U, keyLightDirection()),
    school: createTankSchool({ scene: scene.stage.scene, camera: scene.stage.camera, bounds: state.bounds }),
    skins: hooks.skins && typeof hooks.skins.prepare === 'function' ? hooks.skins : drawnSkins,
    catalogSkins: doodleSkins,
    decor: null,
    ink: null,
    food: null,
    catGlass: null,
    // What the cat glass controller sees of the scene.
    catGlassPort: null,
    rig: null,
    fish: null,
    pointer: null,
    loop: null,
    startup: null,
    contextWatch: null,
    sizeWatch: null,
    ripple: null,
    feed: null,
  };
  tank.decor = createTankDecor(tank);
  if (typeof hooks.onSchool === 'function') hooks.onSchool(tank.school);

  tank.ripple = rippler(tank, hooks.onRipple);
  tank.feed = feeder(tank);
  tank.food = createFood(tank);
  tank.ink = buildInk(tank);
  tank.rig = createCameraRig(tank.stage, tank.fx.surfaceMaterial, state);
  tank.fish = createDrawnFish(tank, tank.ripple);
  tank.pointer = createPointerInput(tank, { ripple: tank.ripple, feed: tank.feed, onDecorPick: hooks.onDecorPick });
  tank.loop = createFrameLoop(state, (dt) => {
    // A size laid out since the observer last answered is taken before
    // drawing: a frame drawn into the old buffer would be shown stretched.
    if (sizeChanged(tank)) resize(tank);
    if (!tank.startup.drawable()) return;
    renderFrame(tank, dt);
    tank.startup.drawn();
  });
  tank.catGlassPort = createCatGlassPort(tank);
  tank.catGlass = createCatGlass({ school: tank.school.system, ...tank.catGlassPort, qa: hooks.qa === true });
  tank.contextWatch = watchContext(tank);
  return tank;
}

// Stops the loop and the input and frees every part, last built first.
export function disposeTank(tank) {
  tank.sizeWatch?.dispose();
  tank.contextWatch.dispose();
  tank.loop.dispose();
  tank.pointer.dispose();
  tank.rig.dispose();
  tank.fish.dispose();
  tank.ink.dispose();
  tank.food.dispose();
  tank.school.dispose();
  tank.decor.dispose();
  tank.fx.dispose();
  tank.shell.dispose();
  tank.mirrors.dispose();
  tank.lights.dispose();
  tank.post?.dispose();
  tank.water.dispose();
  tank.environment.dispose();
  tank.stage.dispose();
}
