// The handle the tank page drives the tank with: each call checks what it
// is given and hands it to the part that owns it.
import * as THREE from 'three';
import { disposeTank } from './assemble.js';
import { plantDecor } from './fish-plan.js';
import { isScene } from './light-presets.js';
import { setCatCorner, setPresentation, setTheme } from './presentation.js';
import { tankReport } from './tank-report.js';
import { FX_BRIGHTNESS, setFxBrightness } from '../fish-lab/fx-config.js';

// The decor is not in the first frame: what it is given before that frame
// is built once the frame is out, in a task of its own so the signal is not
// held up.
function decorSetter(tank) {
  const { state } = tank;
  let held = null;
  function setDecor(items, puff) {
    state.decorItems = Array.isArray(items) ? items : [];
    state.decorPuff = puff ?? null;
    if (tank.startup.firstShown) tank.decor.refresh(state.decorPuff);
    else held ??= tank.startup.whenFirst.then(() => new Promise((done) => setTimeout(done, 0))).then(() => tank.decor.refresh(state.decorPuff));
  }
  return { setDecor, whenHeldBuilt: () => held };
}

export function createHandle(tank) {
  const { state, water, stage } = tank;
  const { setDecor, whenHeldBuilt } = decorSetter(tank);
  return {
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
      await whenHeldBuilt();
      return tank.decor.whenReady();
    },
    // Settle once the first frame with the water, and the first frame with
    // every part and pass, have been handed to the screen.
    whenFirstFrame: () => tank.startup.whenFirst,
    whenFullPicture: () => tank.startup.whenFull,
    dropFood: (x, z) => tank.feed(x, z),
    // The fish materials and the ink effects hold the shared brightness
    // uniform, so setting it reaches them all.
    setFxBrightness(mode) {
      if (typeof mode !== 'string' || !Object.hasOwn(FX_BRIGHTNESS, mode)) return false;
      state.fxBrightness = mode;
      setFxBrightness(mode);
      tank.food?.setBrightness(FX_BRIGHTNESS[mode]);
      return true;
    },
    triggerRipple: (point, strong = true) => tank.ripple(point, strong, 'external'),
    project(p) {
      return new THREE.Vector3(p[0], p[1], p[2]).project(stage.camera).toArray();
    },
    inspect: () => tankReport(tank),
    loaded: null,
    // Stops the loop and the input and frees every part, last built first;
    // the canvas leaves the host.
    dispose: () => disposeTank(tank),
  };
}
