// Species presets, locomotion archetypes and swim zones of the fish.
//
// A species gives the body (size, joint stiffness, sheen, draw order); an
// archetype replaces its gait. Drawn fish use tetra or betta bodies with the
// skin's own aspect.

const frozenRow = (row) => Object.freeze(Object.fromEntries(Object.entries(row).map(([k, v]) => [k, Array.isArray(v) ? Object.freeze(v) : v])));

export const SPECIES_PRESETS = Object.freeze({
  tetra: frozenRow({
    id: 'tetra',
    length: 0.54,
    aspect: 0.44,
    stiffness: [0.94, 0.78, 0.55, 0.38, 0.26, 0.18, 0.12, 0.08],
    iridescence: 0.55,
    renderOrder: 12,
  }),
  betta: frozenRow({
    id: 'betta',
    length: 1.62,
    aspect: 826 / 1106,
    stiffness: [0.96, 0.84, 0.56, 0.36, 0.22, 0.12, 0.07, 0.04],
    iridescence: 0.38,
    renderOrder: 16,
  }),
});

export const MOTION = Object.freeze({
  schooling_mini: frozenRow({
    cruiseSpeed: 1.05,
    burstSpeed: 2.3,
    escapeSpeed: 3.35,
    maxTurnRate: 2.62,
    bankStrength: 0.2,
    baseTailFreq: 8.35,
    thrustFreqGain: 8.5,
    waveNumber: 7.55,
    waveAmplitude: 0.14,
    finFlutter: 0.013,
    burstDuration: [0.3, 0.6],
    coastDuration: [0.64, 1.16],
    hoverChance: 0,
    hoverDuration: [0, 0],
  }),
  hover_grace: frozenRow({
    cruiseSpeed: 0.9,
    burstSpeed: 1.85,
    escapeSpeed: 2.85,
    maxTurnRate: 2.28,
    bankStrength: 0.26,
    baseTailFreq: 4.8,
    thrustFreqGain: 5.2,
    waveNumber: 8.1,
    waveAmplitude: 0.3,
    finFlutter: 0.045,
    burstDuration: [0.44, 0.72],
    coastDuration: [0.75, 1.35],
    hoverChance: 0.22,
    hoverDuration: [0.85, 1.45],
  }),
});

// Fractions of the swim height.
export const ZONES = Object.freeze({
  top: Object.freeze([0.68, 0.88]),
  mid: Object.freeze([0.36, 0.68]),
  bottom: Object.freeze([0.1, 0.38]),
});

export const DRAWN_LENGTH = 1.42;

// Only two archetypes exist for drawn fish: schoolers and the mid-water hoverer.
export function archetypeFor(schooling) {
  return schooling ? 'schooling_mini' : 'hover_grace';
}

const copyRow = (row) => Object.fromEntries(Object.entries(row).map(([k, v]) => [k, Array.isArray(v) ? v.slice() : v]));

// The species body overlaid by the archetype's gait. `species` is a key of
// SPECIES_PRESETS or a preset object (a drawn fish's own preset).
export function mergedPreset(species, archetype) {
  const body = typeof species === 'string' ? SPECIES_PRESETS[species] : species;
  if (!body) throw new Error(`Unknown fish preset: ${species}`);
  const gait = MOTION[archetype] ?? MOTION.hover_grace;
  return { ...copyRow(body), ...copyRow(gait) };
}

// The body of a drawn fish: tetra when small, betta otherwise, with the
// drawn length, the skin's aspect and no iridescence.
export function drawnPreset(small, aspect) {
  const body = SPECIES_PRESETS[small ? 'tetra' : 'betta'];
  const skinAspect = Number.isFinite(aspect) && aspect > 0 ? aspect : body.aspect;
  return { ...copyRow(body), length: DRAWN_LENGTH, aspect: skinAspect, iridescence: 0 };
}
