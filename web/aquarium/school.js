// The school as the tank handle sees it: drawn and catalog fish in, one
// update per frame, the swim bounds, obstacles, light and night flag passed through.
import * as THREE from 'three';
import { catalogPreset } from './catalog-plan.js';
import { drawnPreset } from '../fish-lab/fish-presets.js';
import { fxBrightnessUniform } from '../fish-lab/fx-config.js';
import { HybridFishSystem } from '../fish-lab/spine-fish-system.js';
import { clamp } from '../lib/math.js';

// A point of the old span moved to the same fraction of the new one.
function carry(v, oldLo, oldHi, newLo, newHi) {
  const span = oldHi - oldLo;
  const f = span > 1e-9 ? (v - oldLo) / span : 0.5;
  return newLo + f * (newHi - newLo);
}

function copyBounds(into, from) {
  for (const k of ['minX', 'maxX', 'minY', 'maxY', 'minZ', 'maxZ']) into[k] = from[k];
  return into;
}

// How far a catalog fish's tint pulls its skin from white.
const TINT_WASH = 0.22;

// scene: where the school draws; camera: the sheet camera; bounds: the
// initial swim bounds (copied into the record the fish share).
export function createTankSchool({ scene, camera, bounds }) {
  const shared = copyBounds({}, bounds);
  const system = new HybridFishSystem({ scene, camera, bounds: shared });
  const school = system.school;
  let light = 1.06;
  let night = 0;
  const hue = new THREE.Color(0.09, 0.3, 0.42);

  function shade(fish) {
    const u = fish.uniforms;
    if (!u) return;
    u.uLightColor?.value.setRGB(light, light, light);
    u.uWaterHue?.value.copy(hue);
    if (u.uDrawNight) u.uDrawNight.value = night;
  }

  // The row's tint washes the doodle lightly and colours its glow.
  function tintFish(fish, tint, effect) {
    const u = fish.uniforms;
    const colour = new THREE.Color(tint);
    u.uTint?.value.setRGB(1, 1, 1).lerp(colour, TINT_WASH);
    u.uEffectColor?.value.copy(colour);
    if (u.uEffect) u.uEffect.value = effect;
  }

  function add({ entry, skin, slot, inkWater, light: fishLight, waterHue }) {
    if (Number.isFinite(fishLight)) light = fishLight;
    if (waterHue?.isColor) hue.copy(waterHue);
    // A catalog fish swims with its roster row's body, mapped to its
    // doodle's drawn part; a drawn fish with the body of its size.
    const catalog = entry.catalog === true;
    const preset = catalog ? catalogPreset(entry.body.body, skin?.aspect, entry.rarity) : drawnPreset(entry.small, skin?.aspect);
    const fish = system.addFish(catalog ? entry.body.key : entry.preset, {
      preset,
      texture: skin?.texture,
      uvBounds: catalog ? skin?.uvBounds : undefined,
      effect: catalog ? entry.effect : 0,
      inkAnchors: skin?.anchors ?? null,
      inkStats: skin?.inkStats ?? null,
      legacyLayers: skin?.localFX ?? null,
      inkWater,
      fxBrightness: fxBrightnessUniform,
      drawn: true,
      ecology: true,
      verticalCruise: true,
      sideCruise: true,
      schooling: catalog ? entry.schooling : entry.small,
      zone: entry.zone,
      scale: entry.scale,
      rarity: entry.rarity,
      speciesId: entry.speciesId,
      rosterId: String(entry.record?.id ?? entry.key),
      position: new THREE.Vector3(slot.x, slot.y, slot.z),
      yaw: slot.heading > 0 ? 0 : Math.PI,
      preferredDepth: slot.depth,
    });
    if (catalog) tintFish(fish, entry.tint, entry.effect);
    shade(fish);
    return fish;
  }

  // New bounds: every fish keeps its place in proportion.
  function setBounds(next, before = shared) {
    const old = copyBounds({}, before ?? shared);
    copyBounds(shared, next);
    const dir = new THREE.Vector3();
    for (const f of school.fish) {
      const h = f.head;
      const p = new THREE.Vector3(
        clamp(carry(h.x, old.minX, old.maxX, shared.minX, shared.maxX), shared.minX + 0.12, shared.maxX - 0.12),
        clamp(carry(h.y, old.minY, old.maxY, shared.minY, shared.maxY), shared.minY, shared.maxY),
        clamp(carry(h.z, old.minZ, old.maxZ, shared.minZ, shared.maxZ), shared.minZ, shared.maxZ),
      );
      f.preferredDepth = clamp(carry(f.preferredDepth, old.minZ, old.maxZ, shared.minZ, shared.maxZ), shared.minZ, shared.maxZ);
      dir.copy(f.forward);
      f.resetSpineAt(p, dir);
      if (f.wallTurn) f.wallTurn.timer = 0;
    }
  }

  return Object.freeze({
    system,
    bounds: shared,
    add,
    remove: (fish) => system.removeFish(fish),
    head: (fish) => fish.head,
    atCatGlass: (fish) => !!(fish.glassTarget || fish.glassFlee),
    update: (dt, s) => system.update(dt, s, []),
    // p: the fish pointer in device coordinates, or null.
    pointer(p) {
      if (p && Number.isFinite(p.x) && Number.isFinite(p.y)) system.setPointer(p.x, p.y);
      else if (school.pointer.active) system.clearPointer();
    },
    setBounds,
    setObstacles: (items) => system.setObstacles(items),
    setLight(value, waterHue) {
      if (Number.isFinite(value)) light = value;
      if (waterHue?.isColor) hue.copy(waterHue);
      for (const f of school.fish) shade(f);
    },
    setNight(on) {
      night = on ? 1 : 0;
      for (const f of school.fish) if (f.uniforms?.uDrawNight) f.uniforms.uDrawNight.value = night;
    },
    fitSheets: () => system.syncPaperCamera(),
    dispose: () => system.dispose(),
  });
}
