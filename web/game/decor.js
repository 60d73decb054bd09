// The decor kinds the tank can hold, and the rules that keep a piece on
// the sand: its footprint, how far from the centre it may stand, and how a
// stored pose is made sound. Displayed names come from the page texts by
// kind ("decor_" + kind); the names here are the built-in ones.
import { deepFreeze } from '../lib/freeze.js';
import { clamp } from '../lib/math.js';

export const DRAWN_PLANT_KIND = 'drawn_plant';

export const RARITIES = Object.freeze(['common', 'rare', 'epic', 'legendary']);

// kind → {kind, name, rarity, mark (on the map), radius (footprint in tank units), note}
export const DECOR = deepFreeze(
  Object.fromEntries(
    [
      ['seiryu_rock_s', '实景苔岩', 'common', '◈', 0.59, '照片扫描岩石，保留天然层理与苔痕。'],
      ['vallisneria_tuft', '阔叶水榕', 'common', '❧', 0.56, '扫描阔叶轻轻跟随水流摆动。'],
      ['river_pebbles', '溪流鹅卵石组', 'common', '●', 0.53, '被溪水磨圆的四色卵石。'],
      ['moss_ball', '迷你莫斯绿藻球', 'common', '✺', 0.39, '一团毛茸茸的深绿。'],
      ['azalea_driftwood', '实景枯木', 'rare', '⌇', 0.93, '弯曲的老根为游鱼撑起一条拱道。'],
      ['red_rotala', '绯红宫廷水草丛', 'rare', '❦', 0.38, '嫩绿的茎托着对生的绯红叶片。'],
      ['glass_diffuser', '水晶玻璃 CO₂ 细化器', 'rare', '°', 0.34, '细密的珍珠气泡一路升向水面。'],
      ['coral_branch', '珊瑚礁枝', 'rare', '♆', 0.56, '琥珀和粉白色的珊瑚枝。'],
      ['stone_lantern', '复古黄铜灯笼', 'epic', '✹', 0.53, '玻璃内一点暖黄，入夜更亮。'],
      ['glow_crystal', '深海发光水晶簇', 'epic', '✧', 0.55, '紫蓝色微光穿过棱柱。'],
      ['pearl_clam', '夜明珠巨贝', 'legendary', '◉', 0.62, '微张的贝壳吐出气泡，露出金白夜明珠。'],
      ['cat_jade_statue', '镇缸白玉招财猫雕像', 'legendary', '♙', 0.51, '温润白玉，轻轻举起一只招财爪。'],
    ].map(([kind, name, rarity, mark, radius, note]) => [kind, { kind, name, rarity, mark, radius, note }]),
  ),
);

export const DECOR_KINDS = Object.freeze(Object.keys(DECOR));

export const isDecorKind = (kind) => typeof kind === 'string' && Object.hasOwn(DECOR, kind);

export const SCALE_MIN = 0.7;
export const SCALE_MAX = 1.4;
// Half the usable floor: a footprint's edge may reach this far from the centre.
const FLOOR_HALF = 2.21;
const DEFAULT_ASPECT = 0.85;

const finite = (value, fallback) => (Number.isFinite(value) ? value : fallback);

function edgeFor(radius, scale) {
  return Math.floor((FLOOR_HALF - radius * scale) * 100) / 100;
}

export function placementEdge(kind, scale) {
  return edgeFor(DECOR[kind]?.radius ?? 0, scale);
}

// A drawn plant's footprint grows with its width, within bounds.
export function drawnPlantAspect(aspect) {
  return Number.isFinite(aspect) ? clamp(aspect, 0.25, 3) : DEFAULT_ASPECT;
}

export function drawnPlantRadius(aspect) {
  return Math.max(0.28, Math.min(0.58, 0.42 * Math.max(0.65, drawnPlantAspect(aspect))));
}

export function drawnPlantEdge(aspect, scale) {
  return edgeFor(drawnPlantRadius(aspect), scale);
}

function scaleOf(pose) {
  return clamp(finite(pose.scale, 1), SCALE_MIN, SCALE_MAX);
}

function poseWithin(pose, edge, scale, yaw) {
  return { x: clamp(finite(pose.x, 0), -edge, edge), z: clamp(finite(pose.z, 0), -edge, edge), yaw, scale };
}

const poseObject = (pose) => (pose !== null && typeof pose === 'object' ? pose : {});

export function normalizePlacement(kind, pose) {
  const source = poseObject(pose);
  const scale = scaleOf(source);
  return poseWithin(source, placementEdge(kind, scale), scale, clamp(finite(source.yaw, 0), -Math.PI, Math.PI));
}

// An angle in (−π, π].
export function wrapAngle(angle) {
  if (!Number.isFinite(angle)) return 0;
  const turns = Math.ceil((angle - Math.PI) / (2 * Math.PI));
  return turns === 0 ? angle : angle - turns * 2 * Math.PI;
}

export function normalizeDrawPlantPose(pose, aspect) {
  const source = poseObject(pose);
  const scale = scaleOf(source);
  return poseWithin(source, drawnPlantEdge(aspect, scale), scale, wrapAngle(source.yaw));
}
