// The water as one part of the tank: the simulated height field and its
// caustics, the refraction target the surface reads, and the water tuning
// the host holds for the tank (read on every simulated frame).
import { createWaterSim } from '../water-sim.js';
import { sceneTarget } from './scene-target.js';

export const WATER_DEFAULTS = Object.freeze({ wave: 0.33, speed: 0.3, caustic: 2, reflection: 2, rays: 2 });

// The tuning of a tank state: each known key with a finite value, the
// default for the rest.
export function waterTuning(tuning) {
  const out = { ...WATER_DEFAULTS };
  if (tuning === null || typeof tuning !== 'object' || Array.isArray(tuning)) return Object.freeze(out);
  for (const key of Object.keys(WATER_DEFAULTS)) if (Number.isFinite(tuning[key])) out[key] = tuning[key];
  return Object.freeze(out);
}

// U: the shared uniform record, which takes the water's textures and tuning.
export function createWater(renderer, halfFloat, U) {
  const sim = createWaterSim(renderer);
  const refraction = sceneTarget(halfFloat);
  let tuning = WATER_DEFAULTS;
  U.waterSimTex.value = sim.waterTexture;
  U.causticsTex.value = sim.causticsTexture;

  return {
    refraction,
    get tuning() {
      return tuning;
    },
    setTuning(next) {
      tuning = waterTuning(next);
    },
    // A drop in base-tank units; false when the simulation refuses it.
    drop: (x, z, radius, strength) => sim.drop(x, z, radius, strength),
    // The clock, the flow and the tuned uniforms move on by dt seconds.
    advance(dt) {
      U.clockTime.value += dt;
      U.flow.value += dt * tuning.speed;
      U.amplitude.value = tuning.wave;
      U.caustic.value = tuning.caustic;
      U.rays.value = tuning.rays;
      U.wetReflect.value = tuning.reflection;
    },
    // One simulation step; U takes the textures it wrote.
    update() {
      sim.step(U.clockTime.value, U.flow.value, tuning.wave);
      U.waterSimTex.value = sim.waterTexture;
      U.causticsTex.value = sim.causticsTexture;
    },
    dispose() {
      sim.dispose();
      refraction.depthTexture?.dispose();
      refraction.dispose();
    },
  };
}
