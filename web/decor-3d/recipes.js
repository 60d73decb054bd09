// What the decor scene builds for each kind: the scanned specimens of the
// kinds that have models, which kinds are solid or foliage for the fish,
// bubble emitters and the placement constants. Frozen tables only.
import { deepFreeze } from '../lib/freeze.js';

export const DRAWN_PLANT = 'drawn_plant';

export const SOLID_KINDS = Object.freeze([
  'seiryu_rock_s',
  'river_pebbles',
  'moss_ball',
  'azalea_driftwood',
  'glass_diffuser',
  'coral_branch',
  'stone_lantern',
  'glow_crystal',
  'pearl_clam',
  'cat_jade_statue',
]);
export const FOLIAGE_KINDS = Object.freeze(['vallisneria_tuft', 'red_rotala', DRAWN_PLANT]);

export const isSolidKind = (kind) => SOLID_KINDS.includes(kind);
export const isFoliageKind = (kind) => FOLIAGE_KINDS.includes(kind);
export const isDecorKind = (kind) => isSolidKind(kind) || kind === 'vallisneria_tuft' || kind === 'red_rotala';

// Sway strength from which a specimen bends with the water and makes no cells.
export const FLEXIBLE = 0.03;

export function modelUrl(file) {
  return `./assets/models/${file}/${file}_1k.gltf`;
}

// A specimen row: { file, node (null for the whole file), r, h, x, y, z, yaw, sway }.
const spec = (file, node, r, h, x, y, z, yaw, sway = 0) => ({ file, node, r, h, x, y, z, yaw, sway });
const W = (file, ...rest) => spec(file, null, ...rest);
const M = (n, ...rest) => spec('moss_01', `moss_01_${n}_LOD0`, ...rest, 0.009);
const S = (n, ...rest) => spec('rock_moss_set_01', `rock_moss_set_01_rock${n}`, ...rest);
const F = (n, ...rest) => spec('fern_02', `fern_02_${n}`, ...rest, 0.034);
const C = (n, ...rest) => spec('calathea_orbifolia_01', `calathea_orbifolia_01_${n}`, ...rest, 0.045);
const A = (r, h, x, y, z, yaw, sway) => spec('anthurium_botany_01', 'anthurium_botany_01_b', r, h, x, y, z, yaw, sway);

export const SCAN_RECIPES = deepFreeze({
  seiryu_rock_s: [
    W('boulder_01', 0.47, 1.02, -0.09, 0.005, -0.1, 0.35),
    W('rock_07', 0.33, 0.69, 0.36, 0.015, -0.04, -0.67),
    S('03', 0.18, 0.25, -0.24, 0.012, 0.31, 0.55),
    S('05', 0.15, 0.24, 0.25, 0.018, 0.35, -0.32),
    M('a', 0.14, 0.11, 0.095, 0.19, 0.225, 1.2),
    M('tall_a', 0.12, 0.18, 0.23, 0.23, 0.12, -0.9),
  ],
  river_pebbles: [
    S('01', 0.23, 0.32, -0.23, 0.012, 0.04, 0),
    S('02', 0.2, 0.27, 0.1, 0.018, -0.22, 0.92),
    S('04', 0.19, 0.25, 0.29, 0.006, 0.12, 2.4),
    S('06', 0.14, 0.23, -0.03, 0.006, 0.28, -0.78),
    M('b', 0.11, 0.09, 0.04, 0.04, 0.07, 0),
  ],
  moss_ball: [
    S('03', 0.23, 0.27, 0, 0, 0, 0),
    M('a', 0.22, 0.2, -0.1, 0.075, 0.04, 0.56),
    M('b', 0.21, 0.2, 0.13, 0.095, 0.06, 1.88),
    M('c', 0.22, 0.22, 0, 0.095, -0.15, -1.15),
    M('d', 0.18, 0.19, -0.015, 0.19, 0.105, 2.6),
    M('tall_a', 0.18, 0.19, 0.025, 0.245, -0.025, -0.62),
  ],
  vallisneria_tuft: [
    C('b', 0.44, 1.72, -0.12, 0.015, -0.13, 0.37),
    C('d', 0.34, 1.32, 0.16, 0.016, 0.08, 2.08),
    F('a', 0.37, 1.06, -0.17, 0.016, 0.16, 1.4),
    F('b', 0.32, 0.96, 0.24, 0.012, 0.17, -1.2),
    A(0.39, 1.84, 0.1, 0.008, -0.2, -0.25, 0.038),
    S('04', 0.19, 0.18, 0.11, 0.013, 0.32, 0),
  ],
  azalea_driftwood: [
    W('dead_tree_trunk', 0.93, 2.35, 0, 0, 0, 0),
    M('c', 0.23, 0.2, -0.42, 0.13, -0.55, 0.8),
    M('tall_a', 0.23, 0.23, -0.34, 0.055, 0.59, 2.2),
    M('tall_b', 0.2, 0.22, 0.13, 1.32, -0.05, 0.35),
    M('c', 0.2, 0.17, 0.4, 1.43, -0.21, 1.7),
    F('c', 0.42, 0.89, 0.24, 1.43, 0.035, -0.47),
    F('b', 0.36, 0.69, -0.19, 0.48, -0.48, 1.48),
    A(0.3, 0.58, 0.1, 1.28, 0.26, 1.12, 0.035),
  ],
  red_rotala: [M('a', 0.16, 0.11, -0.14, 0.012, 0.16, 1.8), M('c', 0.13, 0.12, 0.12, 0.018, -0.16, 0.3), S('06', 0.14, 0.16, 0.21, 0.016, 0.16, 0.54)],
  stone_lantern: [W('Lantern_01', 0.52, 1.5, 0, 0, 0, 0), M('d', 0.15, 0.095, -0.28, 0.014, 0.2, 0.88), S('05', 0.16, 0.18, 0.32, 0.018, 0.16, 0.47)],
});

export const hasRecipe = (kind) => Object.hasOwn(SCAN_RECIPES, kind);

// The files a kind's specimens come from, each once.
export function recipeFiles(kind) {
  return [...new Set((SCAN_RECIPES[kind] ?? []).map((s) => s.file))];
}

// Height lift of a specimen's fitted scale, never beyond its h.
export function heightLift(kind, s) {
  if (kind === 'vallisneria_tuft' && s.sway >= FLEXIBLE) return 1.65;
  if (kind === 'azalea_driftwood' && s.sway >= FLEXIBLE) return 1.55;
  if (kind === 'seiryu_rock_s' && s.r >= 0.3) return 1.39;
  return 1;
}

// The swim-through under the scanned root arch, in the object's own units.
export const DRIFTWOOD_GAP = Object.freeze({ x: -0.03, y: 0.6, z: 0.02 });

// Bubble emitters of the scanned kinds, in the object's own units.
export const BUBBLE_EMITTERS = deepFreeze({
  vallisneria_tuft: [
    [-0.17, 0.68, 0.19],
    [0.16, 0.94, 0.1],
    [0.21, 0.47, 0.27],
  ],
  azalea_driftwood: [
    [-0.35, 0.25, -0.48],
    [0.25, 1.58, -0.13],
  ],
  moss_ball: [
    [-0.12, 0.23, 0.12],
    [0.13, 0.3, 0.05],
  ],
});

export const SCALE_RANGE = Object.freeze({ min: 0.35, max: 2 });
// How far an object sinks into the sand.
export const SINK = Object.freeze({ glass_diffuser: 0.037, other: 0.03 });
