// Where a new effect point starts and how fast it leaves: one point of an
// emitter's ink from one of its anchors, or the ring of an awakened ink.
// Every draw comes from the field's seeded generator, so runs repeat.
import * as THREE from 'three';
import { FISH_PARTICLE_CAP, FX, INK_PARTICLE } from '../fx-config.js';
import { GLYPH, TIER5 } from './point-kinds.js';
import { sheetFrame, sheetPoint } from './sheet.js';

const T5_SIZE = { [GLYPH.petal]: [0.44, 0.74], [GLYPH.bubble]: [0.38, 0.8], [GLYPH.coin]: [0.42, 0.62], [GLYPH.firefly]: [0.42, 0.78] };
const T5_LIFT = { [GLYPH.petal]: 0.65, [GLYPH.bubble]: 0.72, [GLYPH.coin]: 0.75, [GLYPH.firefly]: 1 };

const frame = { back: new THREE.Vector3(), normal: new THREE.Vector3() };

// pool: the field's slots; inside(point): the water test; random: the
// field's generator.
export function createPointEmission({ pool, inside, random }) {
  const between = (lo, hi) => lo + (hi - lo) * random();
  const spread = (r) => (random() * 2 - 1) * r;

  // The starting velocity (into slot.velocity) and scale and life of one point.
  function launch(fish, slot, glyph, baseLife, drift) {
    const vel = slot.velocity.set(0, 0, 0);
    let life = baseLife;
    let scale = 1;
    if (glyph === GLYPH.star) {
      scale = random() < 0.36 ? between(0.62, 0.96) : between(0.24, 0.48);
      life *= between(0.82, 1.3);
      vel.addScaledVector(frame.back, between(0.38, 0.66)).addScaledVector(fish.velocity, -0.14);
      vel.y += drift + spread(0.08);
      vel.z += spread(0.05);
      vel.addScaledVector(frame.normal, spread(0.025));
    } else if (TIER5.has(glyph)) {
      scale = between(...T5_SIZE[glyph]);
      life = glyph === GLYPH.petal ? Math.min(life, 4.2) : glyph === GLYPH.coin ? 0.62 * life : life * between(0.78, 1.22);
      const speed = glyph === GLYPH.bubble ? between(0.24, 0.46) : glyph === GLYPH.coin ? between(0.44, 0.76) : between(0.32, 0.6);
      vel.addScaledVector(frame.back, speed).addScaledVector(fish.velocity, -0.12);
      vel.y += drift * T5_LIFT[glyph] + spread(0.07);
      vel.z += spread(0.06);
      vel.addScaledVector(frame.normal, spread(0.03));
    } else {
      const bolt = glyph === GLYPH.lightning;
      scale = between(0.76, 1.24);
      vel.addScaledVector(fish.velocity, -0.09);
      vel.x += spread(bolt ? 0.46 : 0.16);
      vel.z += spread(0.12);
      vel.y += drift + spread(bolt ? 0.375 : 0.0375);
    }
    return { scale, life };
  }

  // One point of the emitter's ink from one of its anchors; false when the
  // anchor is out of the water.
  function emit(fish, emitter) {
    const [glyph, baseSize, baseLife, drift] = INK_PARTICLE[emitter.ink.style];
    const tailFirst = glyph === GLYPH.star ? 0.82 : 0.76;
    const fromTail = (glyph === GLYPH.star || TIER5.has(glyph)) && emitter.tail.length > 0 && random() < tailFirst;
    const list = fromTail ? emitter.tail : emitter.points;
    const [u, v] = list[Math.floor(random() * list.length)];
    const at = sheetPoint(fish, u, v, new THREE.Vector3());
    if (!inside(at)) return false;
    const slot = pool.take(fish, glyph, Infinity, FISH_PARTICLE_CAP);
    sheetFrame(fish, frame);
    const { scale, life } = launch(fish, slot, glyph, baseLife, drift);
    Object.assign(slot, { size: baseSize * scale, life, rest: 0, resting: false, phase: random() * Math.PI * 2 });
    slot.position.copy(at);
    slot.tint.copy(emitter.tint);
    return true;
  }

  // A ring of the awakened ink around the sheet's centre; a fish keeps one
  // ring of a kind.
  function ring(fish, glyph, ringSize, centre, tintColour) {
    const slot = pool.take(fish, glyph, 1, FISH_PARTICLE_CAP);
    Object.assign(slot, { size: ringSize, life: FX.ringLife, rest: 0, resting: false, phase: 0 });
    slot.position.copy(centre);
    slot.velocity.copy(fish.velocity).multiplyScalar(0.13);
    slot.tint.copy(tintColour);
  }

  return { emit, ring };
}
