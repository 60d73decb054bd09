// One fish: its body preset, the nine-node spine, the gait and service
// state the other fish modules read and write, and its mesh (a flat strip
// bent by the vertex program). Movement lives in fish-step.js; this file only
// builds and resets the record and rebuilds the spine from the head.
import * as THREE from 'three';

import { archetypeFor, mergedPreset } from './fish-presets.js';
import { INK_BY_ID, normalizeInkId } from './ink-catalog.js';
import { clamp } from '../lib/math.js';
import { fishVertexShader, PAPER_COLUMNS } from './fish-vertex.js';
import { fishFragmentShader } from './fish-fragment.js';
import { makePaperPose } from './paper-motion.js';
import { createSteerState, ESCAPE_DURATION, startEscape } from './ecology.js';
import { stepFish } from './fish-step.js';

export const SEGMENTS = 8;
const TAU = Math.PI * 2;
const TWO32 = 4294967296;

// Deterministic 0..1 from the fish id, so fish of one size differ by up to ±12 %.
export function sizeHash(id) {
  return (Math.imul((Number(id) | 0) + 997, 2654435761 | 0) >>> 0) / TWO32;
}

const finite = (v, fallback) => (Number.isFinite(v) ? v : fallback);
const fract = (v) => v - Math.floor(v);

function boundsCenter(bounds, out) {
  if (!bounds) return out.set(0, 0, 0);
  return out.set(finite((bounds.minX + bounds.maxX) / 2, 0), finite((bounds.minY + bounds.maxY) / 2, 0), finite((bounds.minZ + bounds.maxZ) / 2, 0));
}

// ---------------------------------------------------------------- inks

// Tiers 1..3 are pure surface looks: they emit nothing, so their anchors go
// and none of them may be the awakening ink. Their coverage stays.
export const SURFACE_ONLY_MAX_TIER = 3;

export function isSurfaceOnlyInk(inkId) {
  const tier = INK_BY_ID[normalizeInkId(inkId) ?? inkId]?.tier;
  return Number.isFinite(tier) && tier <= SURFACE_ONLY_MAX_TIER;
}

export function surfaceOnlyInk(anchors, stats) {
  let keptAnchors = null;
  if (anchors && typeof anchors === 'object') {
    keptAnchors = {};
    for (const [key, points] of Object.entries(anchors)) {
      if (!isSurfaceOnlyInk(key)) keptAnchors[key] = points;
    }
  }
  let keptStats = null;
  if (stats && typeof stats === 'object') {
    keptStats = { ...stats, byInk: { ...(stats.byInk ?? {}) } };
    if (keptStats.awakeningInkId != null && isSurfaceOnlyInk(keptStats.awakeningInkId)) keptStats.awakeningInkId = null;
  }
  return { anchors: keptAnchors, stats: keptStats };
}

// ---------------------------------------------------------------- geometry

export const SHEET_CELLS_X = 48;
export const SHEET_CELLS_Y = 16;

// A flat strip of 48 × 16 cells in the x-y plane, snout at +x. With the ink
// margin one more ring of cells lies around it for the halo of bright inks.
// aSkin = (body t: 0 snout .. 1 tail tip, skin y, 0).
export function buildFlatFishGeometry(preset, uvBounds = [0, 0, 1, 1], inkMargin = false) {
  const length = finite(preset?.length, 1);
  const height = length * finite(preset?.aspect, 0.5);
  const [u0, v0, u1, v1] = Array.isArray(uvBounds) && uvBounds.length === 4 ? uvBounds : [0, 0, 1, 1];
  const ring = inkMargin ? 1 : 0;
  const cols = SHEET_CELLS_X + 2 * ring;
  const rows = SHEET_CELLS_Y + 2 * ring;
  const count = (cols + 1) * (rows + 1);
  const position = new Float32Array(count * 3);
  const uv = new Float32Array(count * 2);
  const skin = new Float32Array(count * 3);
  let k = 0;
  for (let r = 0; r <= rows; r++) {
    const vy = (r - ring) / SHEET_CELLS_Y;
    for (let c = 0; c <= cols; c++) {
      const ux = (c - ring) / SHEET_CELLS_X;
      const x = (ux - 0.5) * length;
      const y = (vy - 0.5) * height;
      position[k * 3] = x;
      position[k * 3 + 1] = y;
      position[k * 3 + 2] = 0;
      uv[k * 2] = u0 + (u1 - u0) * ux;
      uv[k * 2 + 1] = v0 + (v1 - v0) * vy;
      skin[k * 3] = 1 - ux;
      skin[k * 3 + 1] = y;
      skin[k * 3 + 2] = 0;
      k++;
    }
  }
  const index = [];
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) {
      const a = r * (cols + 1) + c;
      const b = a + 1;
      const d = a + cols + 1;
      const e = d + 1;
      index.push(a, b, e, a, e, d);
    }
  }
  const geometry = new THREE.BufferGeometry();
  geometry.setIndex(index);
  geometry.setAttribute('position', new THREE.BufferAttribute(position, 3));
  geometry.setAttribute('uv', new THREE.BufferAttribute(uv, 2));
  geometry.setAttribute('aSkin', new THREE.BufferAttribute(skin, 3));
  return geometry;
}

// ---------------------------------------------------------------- material

// Program variants. A drawing without ink keeps the plain lit program.
export function fishFlags({ paper = false, ink = false, inkWater = null, legacy = null, effect = 0 } = {}) {
  const hasLegacy = !!legacy;
  return Object.freeze({
    paper: !!paper,
    ink: !!ink,
    tankWater: !!ink && !!inkWater,
    legacyOverlap: !!ink && hasLegacy,
    legacyFx: !ink && hasLegacy,
    rarity: effect > 0,
  });
}

export function fishDefines(flags) {
  const defines = {};
  if (flags.paper) defines.PAPER_CAMERA = '';
  if (flags.ink) defines.DRAW_INK = '';
  if (flags.tankWater) defines.T1_TANK_WATER = '';
  if (flags.legacyOverlap) defines.DRAW_LEGACY_OVERLAP = '';
  if (flags.legacyFx) defines.DRAW_FX = '';
  if (flags.rarity) defines.RARITY_FX = '';
  return defines;
}

// Legacy layers arrive as {fx, fx2}, as a pair of textures, or as {textures}.
function legacyTextures(layers) {
  if (!layers) return [null, null];
  if (Array.isArray(layers)) return [layers[0] ?? null, layers[1] ?? null];
  if (Array.isArray(layers.textures)) return [layers.textures[0] ?? null, layers.textures[1] ?? null];
  return [layers.fx ?? layers.uDrawFX ?? null, layers.fx2 ?? layers.uDrawFX2 ?? null];
}

function texelOf(texture) {
  const w = finite(texture?.image?.width, 0);
  const h = finite(texture?.image?.height, 0);
  return new THREE.Vector2(w > 0 ? 1 / w : 0, h > 0 ? 1 / h : 0);
}

export const LIGHT_DIR = Object.freeze([-0.25, 0.92, 0.28]);

export function fishUniforms(fish, phase, fxBrightness) {
  const flags = fish.flags;
  const u = {
    uMap: { value: fish.texture },
    uSpinePos: { value: fish.nodes },
    uSpineUp: { value: fish.ups },
    uTime: { value: 0 },
    uPhase: { value: phase },
    uThrust: { value: fish.thrust },
    uBodyLen: { value: fish.length },
    uBodyHeight: { value: fish.bodyHeight },
    uWaveNumber: { value: fish.preset.waveNumber },
    uImpulse: { value: 0 },
    uFinFlutter: { value: fish.preset.finFlutter },
    uEffect: { value: fish.effect },
    uTint: { value: new THREE.Color(1, 1, 1) },
    uIridescence: { value: fish.preset.iridescence },
    uWaterHue: { value: new THREE.Color(0.09, 0.3, 0.42) },
    uLightDir: { value: new THREE.Vector3(...LIGHT_DIR).normalize() },
    uLightColor: { value: new THREE.Color(1.06, 1.08, 1.05) },
    uTankCenter: { value: boundsCenter(fish.bounds, new THREE.Vector3()) },
  };
  if (flags.paper) {
    // Flat (x, y) pairs, column 0 at the snout; rest columns until the
    // sheet pose writes its own.
    const columns = new Float32Array(PAPER_COLUMNS * 2);
    for (let j = 0; j < PAPER_COLUMNS; j++) columns[2 * j] = fish.length * (0.5 - j / (PAPER_COLUMNS - 1));
    u.uPaperColumns = { value: columns };
    u.uPaperCenter = { value: fish.nodes[4].clone() };
    u.uPaperRight = { value: new THREE.Vector3(1, 0, 0) };
    u.uPaperUp = { value: new THREE.Vector3(0, 1, 0) };
    u.uPaperNormal = { value: new THREE.Vector3(0, 0, 1) };
  }
  if (flags.rarity) u.uEffectColor = { value: new THREE.Color(1, 1, 1) };
  if (flags.ink || flags.legacyFx || flags.legacyOverlap) {
    u.uDrawNight = { value: 0 };
    u.uDrawPhase = { value: phase };
    u.uDrawHeading = { value: fish.forward };
    u.uFxBrightness = fxBrightness && typeof fxBrightness === 'object' && 'value' in fxBrightness ? fxBrightness : { value: 1 };
  }
  if (flags.ink) {
    u.uSoulHDR = { value: 0 };
    u.uInkIndexTex = { value: fish.inkIndexTex };
    u.uInkPaletteTex = { value: fish.inkPaletteTex };
    u.uInkTexel = { value: texelOf(fish.inkIndexTex) };
    // The tank's own uniform objects, so the caustics stay in step.
    if (flags.tankWater) Object.assign(u, fish.inkWater);
  }
  if (flags.legacyFx || flags.legacyOverlap) {
    const [fx, fx2] = legacyTextures(fish.legacyLayers);
    u.uDrawFX = { value: fx };
    u.uDrawFX2 = { value: fx2 };
  }
  return u;
}

export function createFishMaterial(fish, phase, fxBrightness) {
  const uniforms = fishUniforms(fish, phase, fxBrightness);
  const material = new THREE.ShaderMaterial({
    name: 'spine-fish',
    uniforms,
    defines: fishDefines(fish.flags),
    vertexShader: fishVertexShader(fish.flags),
    fragmentShader: fishFragmentShader(fish.flags),
    side: THREE.DoubleSide,
    transparent: true,
    depthWrite: true,
    depthTest: true,
  });
  return { material, uniforms };
}

// ---------------------------------------------------------------- spine

const finiteVec = (v) => !!v && Number.isFinite(v.x) && Number.isFinite(v.y) && Number.isFinite(v.z);
const WORLD_UP = new THREE.Vector3(0, 1, 0);
const segDir = new THREE.Vector3();
const scratch = new THREE.Vector3();

// Direction of a heading yaw and pitch: yaw 0 is +x, positive yaw turns towards -z.
export function headingOf(yaw, pitch, out = new THREE.Vector3()) {
  const cp = Math.cos(pitch);
  return out.set(Math.cos(yaw) * cp, Math.sin(pitch), -Math.sin(yaw) * cp);
}

// World up turned about the unit axis by `angle` (Rodrigues).
function bankedUp(axis, angle, out) {
  const c = Math.cos(angle);
  const s = Math.sin(angle);
  scratch.crossVectors(axis, WORLD_UP);
  const k = axis.dot(WORLD_UP) * (1 - c);
  return out.copy(WORLD_UP).multiplyScalar(c).addScaledVector(scratch, s).addScaledVector(axis, k);
}

// A head that went non-finite would poison every node; fall back to the
// last good node, or the middle of the swim bounds.
function saneHead(fish) {
  if (finiteVec(fish.head)) return;
  const fallback = fish.nodes.find((n) => finiteVec(n));
  if (fallback) fish.head.copy(fallback);
  else boundsCenter(fish.bounds, fish.head);
}

export function layStraight(fish, position) {
  if (finiteVec(position)) fish.head.copy(position);
  saneHead(fish);
  if (!finiteVec(fish.forward) || fish.forward.lengthSq() < 1e-12) fish.forward.set(1, 0, 0);
  const seg = finite(fish.segLength, 0);
  for (let i = 1; i < fish.nodes.length; i++) {
    fish.nodes[i].copy(fish.nodes[i - 1]).addScaledVector(fish.forward, -seg);
  }
  for (const up of fish.ups) up.set(0, 1, 0);
}

// The spine from the head: a travelling wave whose amplitude grows towards
// the tail (softer joints swing more) on top of the turning curvature.
export function solveSpine(fish) {
  saneHead(fish);
  const p = fish.preset;
  const fwd = fish.forward;
  const fallbackYaw = finiteVec(fwd) && (fwd.x !== 0 || fwd.z !== 0) ? Math.atan2(-fwd.z, fwd.x) : 0;
  const yaw = finite(fish.yaw, fallbackYaw);
  const pitch = finite(fish.pitch, 0);
  const speed = finite(fish.speed, 0);
  const thrust = finite(fish.thrust, 0);
  const turnRate = finite(fish.turnRate, 0);
  const tailPhase = finite(fish.tailPhase, 0);
  const bank = finite(fish.bank, 0);
  const seg = finite(fish.segLength, 0);
  const waveNumber = finite(p.waveNumber, 0);
  const curvature = clamp((turnRate * fish.length) / Math.max(0.6, speed), -0.95, 0.95);
  const amplitude = clamp((0.19 + 0.78 * finite(p.waveAmplitude, 0)) * (0.74 + 0.7 * thrust), 0.17, 0.7);
  const nodes = fish.nodes;
  for (let i = 1; i < nodes.length; i++) {
    const u = (i - 1) / (nodes.length - 2);
    const stiffness = finite(p.stiffness?.[i - 1], 0);
    const envelope = (0.08 + 0.28 * u + 0.64 * u * u) * (1 - 0.32 * stiffness);
    const phase = tailPhase - waveNumber * u;
    const segYaw = yaw - curvature * u * 0.62 + amplitude * envelope * Math.sin(phase);
    const segPitch = pitch + 0.28 * amplitude * envelope * Math.cos(phase);
    headingOf(segYaw, segPitch, segDir);
    nodes[i].copy(nodes[i - 1]).addScaledVector(segDir, -seg);
    bankedUp(segDir, bank, fish.ups[i]);
    if (i === 1) fish.ups[0].copy(fish.ups[1]);
  }
}

// ---------------------------------------------------------------- the fish

export class SpineFish {
  constructor(options = {}) {
    const o = options;
    const rng = typeof o.rng === 'function' ? o.rng : Math.random;
    const basePreset = o.preset;
    if (!basePreset || (typeof basePreset !== 'object' && typeof basePreset !== 'string')) {
      throw new Error(`Unknown fish preset: ${basePreset}`);
    }

    // identity
    this.id = finite(o.id, 1);
    this.schooling = !!o.schooling;
    this.archetype = archetypeFor(this.schooling);
    this.preset = mergedPreset(basePreset, this.archetype);
    this.speciesKey = this.preset.id ?? o.speciesKey ?? 'tetra';
    this.speciesId = o.speciesId ?? this.speciesKey;
    this.rosterId = String(o.rosterId ?? this.id);
    this.rarity = o.rarity ?? 'common';
    this.zone = o.zone ?? 'mid';
    this.drawn = !!o.drawn;
    // A catalog fish's rarity glow (0: none, the drawn fish's case).
    this.effect = Math.max(0, Math.trunc(finite(o.effect, 0)));
    this.hasCamera = !!(o.hasCamera ?? o.camera);
    this.preferredDepth = finite(o.preferredDepth, 0);
    this.verticalCruise = o.verticalCruise !== false;
    this.sideCruise = o.sideCruise !== false;
    this.cruiseSign = 1;

    // size
    const scale = finite(o.scale, 1) > 0 ? finite(o.scale, 1) : 1;
    const variation = this.hasCamera ? 0.88 + 0.24 * sizeHash(this.id) : 1;
    this.length = this.preset.length * scale * variation;
    this.segLength = this.length / SEGMENTS;
    this.aspect = this.preset.aspect;
    this.bodyHeight = this.length * this.aspect;
    this.small = this.rarity === 'common' || this.archetype === 'schooling_mini' || this.length < 0.85;

    // world
    this.bounds = o.bounds ?? null;
    this.rng = rng;

    // skin and inks
    const texture = o.texture ?? null;
    this.texture = texture;
    const ink = surfaceOnlyInk(o.inkAnchors ?? texture?.anchors ?? null, o.inkStats ?? texture?.inkStats ?? null);
    this.inkAnchors = ink.anchors;
    this.inkStats = ink.stats;
    this.legacyLayers = o.legacyLayers ?? texture?.localFX ?? null;
    this.inkIndexTex = o.inkIndexTex ?? texture?.inkIndexTex ?? null;
    this.inkPaletteTex = o.inkPaletteTex ?? texture?.inkPaletteTex ?? null;
    this.inkWater = o.inkWater ?? null;

    // spine
    this.nodes = Array.from({ length: SEGMENTS + 1 }, () => new THREE.Vector3());
    this.ups = Array.from({ length: SEGMENTS + 1 }, () => new THREE.Vector3(0, 1, 0));
    this.head = this.nodes[0];
    this.forward = new THREE.Vector3(1, 0, 0);
    this.velocity = new THREE.Vector3();
    this.up = new THREE.Vector3(0, 1, 0);
    this.speed = this.preset.cruiseSpeed;
    this.thrust = 0.35;
    this.turnRate = 0;
    this.bank = 0;
    this.yaw = finite(o.yaw, 0);
    this.pitch = 0;

    // The school's generator is drawn in a fixed order so fish added in the
    // same order start alike.
    this.swimPhase = rng() * TAU;
    this.tailPhase = rng() * TAU;
    this.nextStartle = 12 + 25 * rng();
    this.stateTimer = 0.4 + 1.0 * rng();
    this.visualSeed = rng();
    const shaderPhase = rng() * TAU;

    // gait
    this.state = 'COAST';
    this.stateElapsed = 0;
    this.stateDuration = this.stateTimer;
    this.escapeTimer = 0;
    this.escapeDuration = ESCAPE_DURATION;
    this.escapeSide = 1;
    this.escapeDir = new THREE.Vector3();
    this.forcedTurn = { timer: 0, dir: new THREE.Vector3() };

    // services and flags
    this.glassTarget = null;
    this.probeTarget = null;
    this.pointerTarget = null;
    this.decorTask = null;
    this.wallTurn = { side: 0, timer: 0 };
    this.recovery = { dir: new THREE.Vector3(), timer: 0 };
    this.flinch = new THREE.Vector3();
    this.pointerEscape = false;
    this.glassFlee = false;
    this.contactSlide = false;
    this.squadKey = null;
    this.nextDecorTaskAt = 0;

    // feeding
    this.feedTarget = null;
    this.feedPellet = null;
    this.happy = false;
    this.feedBoost = 0;
    this.pace = 1;

    // diagnostics
    this.counters = { pulses: 0, hovers: 0, startles: 0, turns: 0, profileFrames: 0, totalFrames: 0, gapFrames: 0 };

    // shader state
    this.visualPhase = shaderPhase;
    this.visualThrust = this.thrust;
    this.impulse = 0;

    const start =
      o.position && Number.isFinite(o.position.x) && Number.isFinite(o.position.y) && Number.isFinite(o.position.z)
        ? o.position
        : boundsCenter(this.bounds, new THREE.Vector3());
    const heading = new THREE.Vector3(Math.cos(this.yaw), 0, -Math.sin(this.yaw));
    this.resetSpineAt(start, heading);

    // module-owned sub-objects
    this.steer = createSteerState();
    this.guard = null;
    const paperVariation = 0.85 + 0.3 * fract(17 * this.visualSeed);
    this.paper = this.hasCamera ? makePaperPose(this, paperVariation) : null;

    // mesh
    this.flags = fishFlags({
      paper: this.hasCamera,
      ink: !!this.inkIndexTex,
      inkWater: this.inkWater,
      legacy: this.legacyLayers,
      effect: this.effect,
    });
    this.geometry = buildFlatFishGeometry({ length: this.length, aspect: this.aspect }, o.uvBounds ?? [0, 0, 1, 1], this.drawn && this.flags.ink);
    const { material, uniforms } = createFishMaterial(this, shaderPhase, o.fxBrightness);
    this.material = material;
    this.uniforms = uniforms;
    this.mesh = new THREE.Mesh(this.geometry, this.material);
    this.mesh.name = `fish-${this.id}`;
    // The vertex program places the body in world space itself.
    this.mesh.frustumCulled = false;
    this.mesh.renderOrder = this.preset.renderOrder;
    this.mesh.position.copy(this.nodes[4]);
  }

  // Lays the spine straight back from `position` along `direction`.
  resetSpineAt(position, direction) {
    if (direction && Number.isFinite(direction.x) && Number.isFinite(direction.y) && Number.isFinite(direction.z) && direction.lengthSq() > 1e-12) {
      this.forward.copy(direction).normalize();
      this.yaw = Math.atan2(-this.forward.z, this.forward.x);
      this.pitch = Math.asin(Math.max(-1, Math.min(1, this.forward.y)));
    }
    layStraight(this, position);
    this.velocity.copy(this.forward).multiplyScalar(finite(this.speed, 0));
    this.up.set(0, 1, 0);
  }

  // The spine rebuilt from the head for the current motion state.
  solveSpineIK() {
    solveSpine(this);
  }

  _solveSpineIK() {
    solveSpine(this);
  }

  triggerCStart(threat, emitter) {
    return startEscape(this, threat ?? null, emitter);
  }

  update(dt, time, school, obstacles, metrics, decorObjects, scene, group) {
    return stepFish(this, dt, time, school, obstacles, metrics, decorObjects, scene, group);
  }

  // Frees what the fish made; the skin textures belong to their owner.
  dispose() {
    this.mesh?.removeFromParent();
    this.geometry?.dispose();
    this.material?.dispose();
  }
}
