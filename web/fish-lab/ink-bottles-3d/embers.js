// The soulflame bottle's embers: sparks rising from the liquid surface
// along vertical lanes inside the liquid, sparks from the mouth, and
// glowing embers on the floor of an empty bottle. One three.quarks batch;
// the spawns are ours, from the seeded generator, so a bottle's embers
// repeat.
import * as THREE from 'three';
import { BatchedRenderer, ConstantColor, ConstantValue, ParticleSystem, RenderMode } from 'three.quarks';
import { random } from '../../art.js';
import { dotTexture } from './materials.js';
import { STILL_SHAPE } from '../particle-parts.js';

const LANE_RAYS = 96;
const MAX_LANES = 48;
const LIMIT = 96;

const inside = (planes, x, y, z) => planes.every(([nx, ny, nz, c]) => nx * x + ny * y + nz * z - c <= 1e-4);

// Vertical lanes (x, z) whose column inside the liquid reaches its top, so
// a narrow neck keeps the sparks within the glass.
export function emberLanes(planes, box, seed) {
  const next = random(seed);
  const lanes = [];
  const top = box.max.y - 0.02 * (box.max.y - box.min.y);
  for (let k = 0; k < LANE_RAYS && lanes.length < MAX_LANES; k++) {
    const x = box.min.x + (box.max.x - box.min.x) * next();
    const z = box.min.z + (box.max.z - box.min.z) * next();
    if (inside(planes, x, top, z) && inside(planes, x, box.min.y + 0.5 * (box.max.y - box.min.y), z)) lanes.push([x, z]);
  }
  return lanes;
}

const HOT = new THREE.Color(1, 0.92, 0.6);
const COOL = new THREE.Color(0.8, 0.12, 0.02);

export function createEmbers(parent, { lanes, mouth, floorY, floorRadius, seed, particles }) {
  const next = random(seed);
  const texture = dotTexture();
  const material = new THREE.MeshBasicMaterial({ map: texture, transparent: true, depthWrite: false, blending: THREE.AdditiveBlending });
  const batch = new BatchedRenderer();
  batch.name = 'Embers';
  const colour = new THREE.Color();
  const motion = {
    type: 'BottleEmberMotion',
    initialize() {},
    frameUpdate() {},
    reset() {},
    clone: () => motion,
    toJSON: () => ({ type: 'BottleEmberMotion' }),
    update(p, dt) {
      const t = p.age / p.life;
      p.velocity.x += Math.sin(p.age * 7 + p.position.y * 3) * 0.08 * dt;
      const s = p.startSize * (1 - 0.6 * t);
      p.size.set(s, s, s);
      colour.copy(HOT).lerp(COOL, Math.min(1, t * 1.2));
      const a = 1 - t;
      p.color.set(colour.r * a, colour.g * a, colour.b * a, a);
    },
  };
  const system = new ParticleSystem({
    duration: 1,
    looping: true,
    worldSpace: false,
    startLife: new ConstantValue(1),
    startSpeed: new ConstantValue(0),
    startSize: new ConstantValue(0.03),
    startColor: new ConstantColor(new THREE.Vector4(1, 1, 1, 1)),
    emissionOverTime: new ConstantValue(0),
    shape: STILL_SHAPE,
    material,
    renderMode: RenderMode.BillBoard,
    behaviors: [motion],
  });
  batch.addSystem(system);
  parent.add(batch, system.emitter);
  const identity = new THREE.Matrix4();
  const owed = { surface: 0, mouth: 0, floor: 0 };
  const limit = Math.round(LIMIT * particles);

  function spawn(kind, surfaceY) {
    if (system.particleNum >= limit) return;
    let x;
    let y;
    let z;
    let vy;
    if (kind === 'surface') {
      if (lanes.length === 0) return;
      [x, z] = lanes[Math.floor(next() * lanes.length)];
      y = surfaceY;
      vy = 0.25 + 0.3 * next();
    } else if (kind === 'mouth') {
      const a = next() * Math.PI * 2;
      x = mouth.x + 0.05 * Math.cos(a);
      y = mouth.y;
      z = mouth.z + 0.05 * Math.sin(a);
      vy = 0.45 + 0.4 * next();
    } else {
      const a = next() * Math.PI * 2;
      const r = floorRadius * Math.sqrt(next());
      x = r * Math.cos(a);
      y = floorY;
      z = r * Math.sin(a);
      vy = 0.04 + 0.06 * next();
    }
    system.spawn(1, system.emissionState, identity);
    const p = system.particles[system.particleNum - 1];
    p.position.set(x, y, z);
    p.velocity.set((next() - 0.5) * 0.06, vy, (next() - 0.5) * 0.06);
    p.life = kind === 'floor' ? 1.6 + next() : 0.7 + 0.6 * next();
    p.age = 0;
    p.startSize = (kind === 'floor' ? 0.05 : 0.028) * (0.7 + 0.6 * next());
  }

  return {
    // rates: per second by system; surfaceY: the liquid's top.
    update(dt, rates, surfaceY) {
      for (const kind of Object.keys(owed)) {
        owed[kind] += rates[kind] * dt;
        while (owed[kind] >= 1) {
          owed[kind] -= 1;
          spawn(kind, surfaceY);
        }
      }
      batch.update(dt);
    },
    alive: () => system.particleNum,
    dispose() {
      parent.remove(batch, system.emitter);
      system.dispose();
      batch.dispose?.();
      material.dispose();
      texture.dispose();
    },
  };
}
