// Soulflame embers: one three.quarks system for every fish, drawn as
// stretched billboards. Every random choice comes from our own seeded
// generator (the library's own emitter shapes would call Math.random), so
// the same frames give the same embers.
import * as THREE from 'three';
import { BatchedRenderer, ConstantColor, ConstantValue, ParticleSystem, RenderMode } from 'three.quarks';
import { seededRandom } from '../../lib/math.js';
import { STILL_SHAPE, softDotTexture } from '../particle-parts.js';
import { sheetFrame, sheetPoint } from './sheet.js';

export const EMBER_LIMIT = 144;
export const EMBERS_PER_FISH = Object.freeze({ accent: 4, local: 14, awakening: 30 });
const EMBER_SEED = 0x51f1a3e;

const HOT = new THREE.Color(1, 0.96, 0.82);
const COOL = new THREE.Color(0.75, 0.08, 0.02);
const mixed = new THREE.Color();
const at = new THREE.Vector3();
const frame = { back: new THREE.Vector3(), normal: new THREE.Vector3() };

export function createEmbers({ scene, inside, camera }) {
  const random = seededRandom(EMBER_SEED);
  const texture = softDotTexture(28);
  const material = new THREE.MeshBasicMaterial({ map: texture, transparent: true, depthWrite: false, blending: THREE.AdditiveBlending });
  const batch = new BatchedRenderer();
  batch.name = 'soulflame-embers';
  batch.renderOrder = 24;
  let brightness = 1;

  // Per particle: swirl, lift, shrink, flash, cool; out of the water it dies.
  const motion = {
    type: 'EmberMotion',
    initialize() {},
    frameUpdate() {},
    reset() {},
    clone() {
      return motion;
    },
    toJSON: () => ({ type: 'EmberMotion' }),
    update(p, dt) {
      const e = p.ember;
      if (!e) return;
      const t = p.age / p.life;
      e.phase += dt * (e.wisp ? 9 : 6);
      p.velocity.x += Math.sin(e.phase) * 0.35 * dt * e.scale;
      p.velocity.z += Math.cos(e.phase * 0.8) * 0.2 * dt * e.scale;
      p.velocity.y += 0.42 * dt * e.scale;
      const s = e.size * (1 - 0.65 * t) * (1 + 0.35 * Math.max(0, Math.sin(e.phase * 1.7)) * (1 - t));
      p.size.set(s, s, s);
      mixed.copy(HOT).lerp(COOL, Math.min(1, t * 1.3));
      const glow = Math.max(0, Math.min(1, brightness)) * (1 - t) * (e.wisp ? 0.45 : 1);
      p.color.set(mixed.r * glow, mixed.g * glow, mixed.b * glow, glow);
      if (!inside(p.position)) p.age = p.life;
    },
  };

  const system = new ParticleSystem({
    duration: 1,
    looping: true,
    worldSpace: true,
    startLife: new ConstantValue(1),
    startSpeed: new ConstantValue(0),
    startSize: new ConstantValue(0.1),
    startColor: new ConstantColor(new THREE.Vector4(1, 1, 1, 1)),
    emissionOverTime: new ConstantValue(0),
    shape: STILL_SHAPE,
    material,
    renderMode: RenderMode.StretchedBillBoard,
    speedFactor: 0.08,
    renderOrder: 24,
    behaviors: [motion],
  });
  system.emitter.name = 'soulflame-emitter';
  batch.addSystem(system);
  scene.add(batch, system.emitter);
  const identity = new THREE.Matrix4();

  const aliveOf = (fish) => {
    let n = 0;
    for (let i = 0; i < system.particleNum; i++) if (system.particles[i].ember?.owner === fish) n++;
    return n;
  };

  // One ember of `emitter` (a soulflame emitter of `fish`); the count-th of
  // this emitter decides whether it starts at the tail.
  function spawn(fish, emitter, scale) {
    const level = emitter.stats.level;
    const cap = EMBERS_PER_FISH[level];
    if (!cap || brightness <= 0 || system.particleNum >= EMBER_LIMIT || aliveOf(fish) >= cap) return false;
    emitter.spawned = (emitter.spawned ?? 0) + 1;
    const big = level !== 'accent';
    const anchor = big && emitter.spawned % 4 === 0 && emitter.tailAnchor ? emitter.tailAnchor : emitter.points[Math.floor(random() * emitter.points.length)];
    sheetPoint(fish, anchor[0], anchor[1], at);
    at.addScaledVector(toViewer(fish), 0.14 * scale);
    if (!inside(at)) return false;
    const r = random();
    const wisp = big && random() < (level === 'awakening' ? 0.21 : 0.13);
    const lift = big ? 0.93 + 1.58 * random() : 0.47 + 0.8 * random();
    const life = big ? 0.56 + (level === 'awakening' ? 0.99 : 0.73) * random() : 0.39 + 0.38 * random();
    const size = (wisp ? 0.235 + 0.13 * random() : (0.09 + 0.07 * random()) * (big ? 1 : 0.53)) * scale;
    system.spawn(1, system.emissionState, identity);
    const p = system.particles[system.particleNum - 1];
    p.position.copy(at);
    p.velocity.set(-0.29 * fish.velocity.x + (r - 0.57) * 1.79, lift + 0.16 * fish.velocity.y, (random() * 2 - 1) * 0.335).multiplyScalar(scale);
    p.life = life;
    p.age = 0;
    p.size.set(size, size, size);
    p.ember = { owner: fish, phase: random() * Math.PI * 2, wisp, size, scale };
    return true;
  }

  function toViewer(fish) {
    sheetFrame(fish, frame);
    const n = frame.normal;
    if (camera && n.dot(at.clone().sub(camera.position)) > 0) n.negate();
    return n;
  }

  function release(fish) {
    for (let i = 0; i < system.particleNum; i++) {
      const p = system.particles[i];
      if (p.ember?.owner === fish) p.age = p.life;
    }
  }

  return {
    spawn,
    release,
    update(dt, level) {
      brightness = level;
      batch.update(dt);
    },
    alive: () => {
      let n = 0;
      for (let i = 0; i < system.particleNum; i++) if (!system.particles[i].died) n++;
      return n;
    },
    aliveOf,
    dispose() {
      system.dispose();
      scene.remove(batch, system.emitter);
      material.dispose();
      texture.dispose();
    },
  };
}
