// The uniforms the fish fragment program reads and the variant a set of
// flags makes.
const ALWAYS = null;
export const FISH_FRAGMENT_UNIFORMS = Object.freeze({
  uMap: { type: 'sampler2D', when: ALWAYS },
  uTime: { type: 'float', when: ALWAYS },
  uPhase: { type: 'float', when: ALWAYS },
  uTint: { type: 'vec3', when: ALWAYS },
  uIridescence: { type: 'float', when: ALWAYS },
  uWaterHue: { type: 'vec3', when: ALWAYS },
  uLightDir: { type: 'vec3', when: ALWAYS },
  uLightColor: { type: 'vec3', when: ALWAYS },
  uDrawNight: { type: 'float', when: 'effects' },
  uDrawPhase: { type: 'float', when: 'effects' },
  uDrawHeading: { type: 'vec3', when: 'ink' },
  uFxBrightness: { type: 'float', when: 'effects' },
  uSoulHDR: { type: 'float', when: 'ink' },
  uInkIndexTex: { type: 'sampler2D', when: 'ink' },
  uInkPaletteTex: { type: 'sampler2D', when: 'ink' },
  uInkTexel: { type: 'vec2', when: 'ink' },
  uT1Caustics: { type: 'sampler2D', when: 'tankWater' },
  uT1Flow: { type: 'float', when: 'tankWater' },
  uT1TankLevel: { type: 'float', when: 'tankWater' },
  uT1TankScale: { type: 'vec3', when: 'tankWater' },
  uT1Led: { type: 'float', when: 'tankWater' },
  uT1LightDir: { type: 'vec3', when: 'tankWater' },
  uDrawFX: { type: 'sampler2D', when: 'legacy' },
  uDrawFX2: { type: 'sampler2D', when: 'legacy' },
  uEffect: { type: 'float', when: 'rarity' },
  uEffectColor: { type: 'vec3', when: 'rarity' },
});
for (const row of Object.values(FISH_FRAGMENT_UNIFORMS)) Object.freeze(row);

// Which flag groups a set of flags switches on. Tank water only comes with
// ink; legacy layers either sit over ink or stand alone; a rarity effect
// (catalog fish only) goes with any of them.
export function variant(flags = {}) {
  const ink = Boolean(flags.ink);
  const overlap = ink && Boolean(flags.legacyOverlap);
  const fxAlone = !ink && Boolean(flags.legacyFx);
  return {
    paper: Boolean(flags.paper),
    ink,
    tankWater: ink && Boolean(flags.tankWater),
    overlap,
    fxAlone,
    legacy: overlap || fxAlone,
    effects: ink || fxAlone,
    rarity: Boolean(flags.rarity),
  };
}

export function fishFragmentUniformNames(flags = {}) {
  const v = variant(flags);
  return Object.entries(FISH_FRAGMENT_UNIFORMS)
    .filter(([, row]) => row.when === ALWAYS || v[row.when])
    .map(([name]) => name);
}
