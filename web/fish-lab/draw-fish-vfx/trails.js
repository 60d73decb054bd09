// The ink effects of the drawn fish in the tank: per fish one emitter per
// ink with anchors and particles, a ring for the awakened ink, soulflame
// embers and ribbons. Everything is keyed by the fish object, so a fish
// that joins after another left never inherits its points.
import * as THREE from 'three';
import { seededRandom } from '../../lib/math.js';
import { FX, INK_PARTICLE, fxBrightnessUniform } from '../fx-config.js';
import { INK_BY_ID, normalizeInkId } from '../ink-catalog.js';
import { createEmbers } from './embers.js';
import { GLYPH, createPointField } from './points.js';
import { emitterRate, frameStep, takeEmissions } from './rates.js';
import { createRibbons } from './ribbons.js';
import { sheetCentre } from './sheet.js';

const POINT_SEED = 0x1b873593;
const TAIL_U = 0.46;
const centre = new THREE.Vector3();

function brightnessNow() {
  const b = fxBrightnessUniform.value;
  return Number.isFinite(b) ? Math.max(0, b) : 0;
}

function validPoints(list) {
  return Array.isArray(list) ? list.filter((p) => Array.isArray(p) && Number.isFinite(p[0]) && Number.isFinite(p[1])) : [];
}

// The emitters of a fish: one per ink that has anchors and a particle style.
export function fishEmitters(stats, anchors) {
  const out = [];
  if (!stats?.byInk || !anchors) return out;
  for (const [key, stat] of Object.entries(stats.byInk)) {
    const id = normalizeInkId(key);
    const ink = id && INK_BY_ID[id];
    const points = validPoints(anchors[key]);
    if (!ink || !stat || !points.length || !INK_PARTICLE[ink.style]) continue;
    const tail = points.filter((p) => p[0] < TAIL_U);
    let tailAnchor = points[0];
    for (const p of points) if (p[0] < tailAnchor[0]) tailAnchor = p;
    out.push({ ink, stats: stat, points, tail, tailAnchor, clock: 0, tint: new THREE.Color(ink.base), ring: null });
  }
  return out;
}

// scene: where the effects draw; inside(point): the water test; ground(x, z):
// the sand's height in world units; camera: the tank camera.
export function createDrawTrails(scene, inside, ground, camera) {
  const groundAt = typeof ground === 'function' ? ground : () => (Number.isFinite(ground) ? ground : 0);
  const field = createPointField({ inside, ground: groundAt, random: seededRandom(POINT_SEED) });
  const ribbons = createRibbons({ inside, camera });
  scene.add(field.cloud, ribbons.mesh);
  let embers = null;
  const fishes = new Map();
  let emitted = 0;
  // The fish drawn this frame (kept from frame to frame: no new set each).
  const shown = new Set();

  function register(fish) {
    if (!fish || fishes.has(fish)) return;
    const stats = fish.inkStats;
    const anchors = fish.inkAnchors;
    if (!stats || !anchors) return;
    const emitters = fishEmitters(stats, anchors);
    const awakened = stats.awakeningInkId ? INK_BY_ID[normalizeInkId(stats.awakeningInkId)] : null;
    for (const e of emitters) if (awakened && e.ink === awakened && awakened.tier > 5) e.ring = { timer: 0 };
    if (!embers && emitters.some((e) => e.ink.style === 'soulflame')) embers = createEmbers({ scene, inside, camera });
    for (const e of emitters) ribbons.register(fish, e.ink, e.stats, awakened?.id ?? null, e.points);
    fishes.set(fish, { emitters });
  }

  function remove(fish) {
    if (!fishes.delete(fish)) return;
    field.release(fish);
    ribbons.release(fish);
    embers?.release(fish);
  }

  function ringOf(fish, emitter, scale) {
    sheetCentre(fish, centre);
    if (!inside(centre)) return;
    const style = emitter.ink.style;
    if (style === 'soulflame') {
      centre.y -= 0.82 * scale;
      field.ring(fish, GLYPH.flameRing, Math.min(2.95, 0.63 * fish.length), centre, emitter.tint);
    } else {
      field.ring(fish, style === 'nebula' ? GLYPH.nebulaRing : GLYPH.ring, FX.pointSizes[8], centre, emitter.tint);
    }
  }

  // dt: seconds since the last frame; list: the school's fish; height: the
  // drawing buffer's height in pixels; scale: the tank's smaller scale.
  function update(dt, list, height, scale) {
    const step = frameStep(dt, FX.maxStep);
    const s = Number.isFinite(scale) && scale > 0 ? scale : 1;
    const light = brightnessNow();
    shown.clear();
    for (const fish of Array.isArray(list) ? list : []) {
      if (fishes.has(fish) && fish.paper && fish.mesh?.visible !== false) shown.add(fish);
    }
    ribbons.update(step, shown, s);
    for (const fish of shown) {
      for (const e of fishes.get(fish).emitters) {
        const due = takeEmissions(e, step, emitterRate(e, fish));
        for (let k = 0; k < due; k++) {
          const ok = e.ink.style === 'soulflame' ? embers?.spawn(fish, e, s) : field.emit(fish, e);
          if (ok) emitted++;
        }
        if (!e.ring) continue;
        e.ring.timer += step;
        if (e.ring.timer >= FX.ringPeriod) {
          e.ring.timer -= FX.ringPeriod;
          ringOf(fish, e, s);
        }
      }
    }
    embers?.update(step, light);
    field.step(step, s);
    field.material.uniforms.uHeight.value = Number.isFinite(height) && height > 0 ? height : 1;
    field.write(s);
    ribbons.write(s);
  }

  return {
    register,
    remove,
    update,
    counts: () =>
      Object.freeze({
        fish: fishes.size,
        points: field.alive(),
        ribbons: ribbons.active(),
        embers: embers?.alive() ?? 0,
        emitted,
      }),
    // Live points and embers of one fish.
    countsOf: (fish) => Object.freeze({ points: field.aliveOf(fish), embers: embers?.aliveOf(fish) ?? 0 }),
    dispose() {
      for (const fish of [...fishes.keys()]) remove(fish);
      scene.remove(field.cloud, ribbons.mesh);
      field.dispose();
      ribbons.dispose();
      embers?.dispose();
    },
  };
}
