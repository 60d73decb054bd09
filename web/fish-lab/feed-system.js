// Feeding: glowing pellets splash into the surface, sink with a sway and lie
// on the sand for a while; fish sense them, claim them (the closest fish
// first, so a school spreads out), swim to where a pellet will be, bite and
// sparkle, and after a meal stay contented for a while. How much faster a
// feeding fish swims is the school's feeding pace, which reads the fields
// written here (feedTarget, feedPellet, happy) and the two pace factors.
//
// Exports
//   FOOD_LIMIT, FX_LIMIT, REST_TIME, BOOST_TIME, FEED_SPEED, HAPPY_SPEED
//   createFeedSystem(scene, {bounds, ground, waterSim, onEat, random})
//     → {dropFood(x, z), update(dt, fish, level), foodCount(), setPixels(h), setBrightness(b)}
import * as THREE from 'three';
import { clamp } from '../lib/math.js';

export const FOOD_LIMIT = 28;
export const FX_LIMIT = 96;
export const REST_TIME = 12;
export const BOOST_TIME = 2.6;
export const FEED_SPEED = 1.55;
export const HAPPY_SPEED = 1.08;

const SPLASH_RADIUS = 0.024;
const SPLASH_STRENGTH = 0.053;
const CLAIM_PENALTY = 1.35;
const SPARK_RATE = 12 * 1.5;
const FADE_TIME = 1.15;
const KIND_PELLET = 0;
const KIND_BUBBLE = 1;
const KIND_SPARK = 2;
const MAX_BRIGHTNESS = 2.2;

const usable = (dt) => Number.isFinite(dt) && dt > 0;
const finiteVec = (v) => !!v && Number.isFinite(v.x) && Number.isFinite(v.y) && Number.isFinite(v.z);

const vertexShader = /* glsl */ `
attribute float aSize;
attribute float aAlpha;
attribute float aKind;
uniform float uPixels;
varying float vAlpha;
varying float vKind;
void main() {
  vec4 view = modelViewMatrix * vec4(position, 1.0);
  gl_Position = projectionMatrix * view;
  gl_PointSize = clamp(aSize * uPixels * projectionMatrix[1][1] / max(1.0, -view.z), 2.0, 32.0);
  vAlpha = aAlpha;
  vKind = aKind;
}
`;

const fragmentShader = /* glsl */ `
uniform float uBrightness;
varying float vAlpha;
varying float vKind;
void main() {
  vec2 p = gl_PointCoord * 2.0 - 1.0;
  float r = length(p);
  if (r > 1.0) discard;
  vec3 colour;
  float alpha;
  if (vKind < 0.5) {
    float core = 1.0 - smoothstep(0.38, 0.62, r);
    float hot = 1.0 - smoothstep(0.0, 0.32, length(p - vec2(-0.18, 0.2)));
    float halo = (1.0 - smoothstep(0.55, 1.0, r)) * 0.28;
    colour = mix(vec3(0.86, 0.32, 0.046), vec3(1.75, 1.06, 0.36), hot * core);
    alpha = max(core, halo);
  } else if (vKind < 1.5) {
    float ring = smoothstep(0.62, 0.8, r) * (1.0 - smoothstep(0.86, 1.0, r));
    float glint = 1.0 - smoothstep(0.0, 0.22, length(p - vec2(-0.35, 0.35)));
    colour = vec3(0.55, 0.95, 0.92) + glint * 0.6;
    alpha = max(ring * 0.75, glint * 0.8);
  } else {
    float dot = 1.0 - smoothstep(0.0, 1.0, r);
    colour = mix(vec3(0.79, 0.36, 0.066), vec3(1.70, 1.18, 0.52), dot * dot);
    alpha = dot;
  }
  gl_FragColor = vec4(min(colour * uBrightness, vec3(${MAX_BRIGHTNESS.toFixed(1)})), alpha * vAlpha);
}
`;

// The one point cloud that draws pellets and particles.
function buildPoints() {
  const capacity = FOOD_LIMIT + FX_LIMIT;
  const geometry = new THREE.BufferGeometry();
  const position = new THREE.BufferAttribute(new Float32Array(capacity * 3), 3);
  const size = new THREE.BufferAttribute(new Float32Array(capacity), 1);
  const alpha = new THREE.BufferAttribute(new Float32Array(capacity), 1);
  const kind = new THREE.BufferAttribute(new Float32Array(capacity), 1);
  for (const a of [position, size, alpha, kind]) a.setUsage(THREE.DynamicDrawUsage);
  geometry.setAttribute('position', position);
  geometry.setAttribute('aSize', size);
  geometry.setAttribute('aAlpha', alpha);
  geometry.setAttribute('aKind', kind);
  geometry.setDrawRange(0, 0);
  const uniforms = { uPixels: { value: 720 }, uBrightness: { value: 1 } };
  const material = new THREE.ShaderMaterial({ name: 'feed-points', uniforms, vertexShader, fragmentShader, transparent: true, depthWrite: false });
  const points = new THREE.Points(geometry, material);
  points.name = 'FeedPoints';
  points.renderOrder = 24;
  points.frustumCulled = false;
  return { points, uniforms, position, size, alpha, kind };
}

// scene: where the points go (may be null); bounds: the school's live swim
// bounds; ground(x, z): the sand height; waterSim.drop(x, z, radius,
// strength) → false when the water refuses the splash; onEat(fish, position)
// is optional; random: the generator (Math.random by default).
export function createFeedSystem(scene, { bounds, ground, waterSim, onEat = null, random = Math.random } = {}) {
  const rng = typeof random === 'function' ? random : Math.random;
  const rand = (a, b) => a + (b - a) * rng();
  const groundAt = (x, z) => {
    const y = typeof ground === 'function' ? ground(x, z) : 0;
    return Number.isFinite(y) ? y : 0;
  };
  const pellets = [];
  const particles = [];
  const meals = new WeakMap();
  const draw = buildPoints();
  scene?.add?.(draw.points);
  let clock = 0;
  let level = Number.isFinite(bounds?.maxY) ? bounds.maxY + 0.22 : 0;

  const insideX = (x) => clamp(x, bounds.minX + 0.08, bounds.maxX - 0.08);
  const insideZ = (z) => clamp(z, bounds.minZ + 0.08, bounds.maxZ - 0.08);
  const landing = (p) => groundAt(p.position.x, p.position.z) + 0.35 * p.size;

  function enter(p) {
    if (waterSim?.drop?.(p.position.x, p.position.z, SPLASH_RADIUS, SPLASH_STRENGTH) === false) return false;
    p.entered = true;
    p.position.y = level - 0.025;
    return true;
  }

  function dropFood(x, z) {
    const cx = insideX(Number.isFinite(x) ? x : rand(bounds.minX, bounds.maxX));
    const cz = insideZ(Number.isFinite(z) ? z : rand(bounds.minZ, bounds.maxZ));
    const n = 3 + Math.floor(rng() * 4);
    for (let i = 0; i < n; i++) {
      const p = {
        position: new THREE.Vector3(insideX(cx + (rng() - 0.5) * 0.54), level, insideZ(cz + (rng() - 0.5) * 0.48)),
        size: rand(0.045, 0.072),
        fall: rand(0.14, 0.23),
        phase: rand(0, 6.28),
        rest: 0,
        entered: false,
      };
      if (pellets.length >= FOOD_LIMIT) pellets.shift();
      pellets.push(p);
      enter(p);
    }
    return n;
  }

  function emit(kind, at, count) {
    for (let i = 0; i < count && particles.length < FX_LIMIT; i++) {
      const bubble = kind === KIND_BUBBLE;
      particles.push({
        position: at.clone(),
        kind,
        age: 0,
        life: bubble ? rand(0.65, 1.4) : rand(0.3, 0.75),
        size: bubble ? rand(0.027, 0.053) : rand(0.021, 0.043),
        dx: rand(-0.19, 0.19),
        dz: rand(-0.12, 0.12),
        dy: rand(0.15, 0.36),
      });
    }
  }

  function removePellet(p) {
    const i = pellets.indexOf(p);
    if (i >= 0) pellets.splice(i, 1);
  }

  // Newest first: a pellet not yet in retries its splash; a sinking one
  // sways down to the sand, where it lies for REST_TIME.
  function stepPellets(dt, t0, t1) {
    for (let i = pellets.length - 1; i >= 0; i--) {
      const p = pellets[i];
      p.position.x = insideX(p.position.x);
      p.position.z = insideZ(p.position.z);
      if (!p.entered && !enter(p)) continue;
      let floor = landing(p);
      if (p.rest === 0 && p.position.y > floor) {
        p.position.x = insideX(p.position.x + 0.055 * (Math.sin(2.2 * t1 + p.phase) - Math.sin(2.2 * t0 + p.phase)));
        p.position.z = insideZ(p.position.z + 0.028 * (Math.cos(1.7 * t1 + p.phase) - Math.cos(1.7 * t0 + p.phase)));
        floor = landing(p);
        const fallen = p.position.y - p.fall * dt;
        if (fallen <= floor) {
          p.rest += p.fall > 0 ? Math.max(0, dt - Math.max(0, p.position.y - floor) / p.fall) : dt;
          p.position.y = floor;
        } else p.position.y = fallen;
      } else {
        p.position.y = floor;
        p.rest += dt;
      }
      if (p.rest >= REST_TIME) pellets.splice(i, 1);
    }
  }

  function stepParticles(dt) {
    for (let i = particles.length - 1; i >= 0; i--) {
      const q = particles[i];
      q.age += dt;
      q.position.x += q.dx * dt;
      q.position.y += q.dy * dt;
      q.position.z += q.dz * dt;
      const { x, y, z } = q.position;
      const outside = x < bounds.minX || x > bounds.maxX || z < bounds.minZ || z > bounds.maxZ || y < bounds.minY - 1;
      if (q.age >= q.life || y >= level || outside) particles.splice(i, 1);
    }
  }

  function mealOf(fish) {
    let m = meals.get(fish);
    if (!m) {
      m = { eaten: 0, fullUntil: 0, bubbleTimer: 0, target: null, meal: 6 + Math.floor(rng() * 4), sparkClock: 0, aim: new THREE.Vector3() };
      meals.set(fish, m);
    }
    return m;
  }

  const mouth = (fish) => fish.head;
  const probe = new THREE.Vector3();
  const toPellet = new THREE.Vector3();

  // Eats the nearest pellet within reach of the mouth or just ahead of it.
  function bite(fish, m) {
    const L = fish.length;
    const reach = clamp(0.27 * L, 0.25, 0.46);
    const forward = finiteVec(fish.forward) ? fish.forward : toPellet.set(1, 0, 0);
    probe.copy(mouth(fish)).addScaledVector(forward, clamp(0.1 * L, 0.06, 0.18));
    let best = null;
    let bestD = reach;
    for (const p of pellets) {
      if (!p.entered) continue;
      const d = Math.min(p.position.distanceTo(mouth(fish)), p.position.distanceTo(probe));
      if (d <= bestD) {
        best = p;
        bestD = d;
      }
    }
    if (!best) return false;
    removePellet(best);
    fish.feedBoost = BOOST_TIME;
    emit(KIND_BUBBLE, mouth(fish), 2 + Math.floor(rng() * 3));
    emit(KIND_SPARK, mouth(fish), 5);
    if (typeof onEat === 'function') onEat(fish, best.position.clone());
    m.eaten += 1;
    if (m.target === best) m.target = null;
    if (m.eaten >= m.meal) {
      m.fullUntil = clock + rand(8, 14);
      m.bubbleTimer = rand(2.4, 4.5);
      fish.happy = true;
    }
    return true;
  }

  function nearestEntered(fish, reach) {
    let best = Infinity;
    for (const p of pellets) if (p.entered) best = Math.min(best, p.position.distanceTo(mouth(fish)));
    return best <= reach ? best : null;
  }

  // Closest fish first; a pellet others already claimed costs more, so the
  // school spreads over the food unless the rest is much farther.
  function claim(hungry, reach) {
    hungry.sort((a, c) => a.nearest - c.nearest);
    const claims = new Map();
    for (const { fish, m } of hungry) {
      const forward = finiteVec(fish.forward) ? fish.forward : null;
      let best = null;
      let bestScore = Infinity;
      let bestD = 0;
      for (const p of pellets) {
        if (!p.entered) continue;
        toPellet.subVectors(p.position, mouth(fish));
        const d = toPellet.length();
        if (d > reach) continue;
        const facing = forward && d > 1e-9 ? Math.max(0, forward.dot(toPellet) / d) : 0;
        const resting = p.rest > 0 || p.position.y <= landing(p) + 1e-9;
        const score = d * (p === m.target ? 0.76 : 1) * (1 - 0.2 * facing) + CLAIM_PENALTY * (claims.get(p) ?? 0) + (resting ? 0.12 : 0);
        if (score < bestScore) {
          best = p;
          bestScore = score;
          bestD = d;
        }
      }
      if (!best) continue;
      claims.set(best, (claims.get(best) ?? 0) + 1);
      m.target = best;
      aim(fish, m, best, bestD);
    }
  }

  // Where the fish meets the pellet: on its way down, or just above the sand.
  function aim(fish, m, p, d) {
    const floor = landing(p);
    const resting = p.rest > 0 || p.position.y <= floor + 1e-9;
    if (resting) m.aim.set(p.position.x, Math.max(bounds.minY + 0.08, p.position.y + 0.03), p.position.z);
    else {
      const speed = Number.isFinite(fish.speed) ? fish.speed : 0;
      const lead = clamp(d / Math.max(0.75, speed * 1.55), 0, 0.95);
      m.aim.set(p.position.x, Math.max(floor, p.position.y - p.fall * lead), p.position.z);
    }
    fish.feedTarget = m.aim;
    fish.feedPellet = p;
  }

  function stepFish(fish, dt, reach, hungry) {
    if (!fish || fish.mesh?.visible === false || fish.hidden || fish.jelly) return;
    const m = mealOf(fish);
    fish.feedBoost = Math.max(0, (Number.isFinite(fish.feedBoost) ? fish.feedBoost : 0) - dt);
    fish.feedTarget = null;
    fish.feedPellet = null;
    fish.happy = false;
    if (fish.feedBoost > 0) {
      m.sparkClock += dt * SPARK_RATE;
      const n = Math.floor(m.sparkClock);
      m.sparkClock -= n;
      emit(KIND_SPARK, mouth(fish), n);
    } else m.sparkClock = 0;
    if (clock < m.fullUntil) {
      fish.happy = true;
      m.bubbleTimer -= dt;
      if (m.bubbleTimer <= 0) {
        emit(KIND_BUBBLE, mouth(fish), 1 + Math.floor(rng() * 2));
        m.bubbleTimer = rand(2.8, 5.2);
      }
      return;
    }
    if (m.fullUntil > 0) {
      m.fullUntil = 0;
      m.eaten = 0;
      m.meal = 6 + Math.floor(rng() * 4);
    }
    const busy = !!fish.glassTarget || !!fish.probeTarget || fish.escapeTimer > 0;
    if (busy || !pellets.some((p) => p.entered)) return;
    if (bite(fish, m)) return;
    const nearest = nearestEntered(fish, reach);
    if (nearest !== null) hungry.push({ fish, m, nearest });
  }

  function fill() {
    let k = 0;
    const put = (p, size, alpha, kind) => {
      draw.position.setXYZ(k, p.x, p.y, p.z);
      draw.size.setX(k, size);
      draw.alpha.setX(k, alpha);
      draw.kind.setX(k, kind);
      k++;
    };
    for (const p of pellets) if (p.entered) put(p.position, p.size, clamp((REST_TIME - p.rest) / FADE_TIME, 0, 1), KIND_PELLET);
    for (const q of particles) put(q.position, q.size * (1 + 0.3 * q.age), 1 - q.age / q.life, q.kind);
    draw.points.geometry.setDrawRange(0, k);
    for (const a of [draw.position, draw.size, draw.alpha, draw.kind]) a.needsUpdate = true;
  }

  function update(dt, fish, waterLevel) {
    if (Number.isFinite(waterLevel)) level = waterLevel;
    if (!usable(dt)) return;
    const t0 = clock;
    clock += dt;
    stepPellets(dt, t0, clock);
    stepParticles(dt);
    const reach = Math.max(6.8, 0.92 * (bounds.maxX - bounds.minX));
    const hungry = [];
    for (const f of Array.isArray(fish) ? fish : []) stepFish(f, dt, reach, hungry);
    claim(hungry, reach);
    fill();
  }

  return Object.freeze({
    dropFood,
    update,
    foodCount: () => pellets.length,
    setPixels(height) {
      if (Number.isFinite(height) && height > 0) draw.uniforms.uPixels.value = height;
    },
    setBrightness(value) {
      if (Number.isFinite(value) && value >= 0) draw.uniforms.uBrightness.value = value;
    },
    // What the tests and the tank report look at.
    inspect: () => ({
      pellets: pellets.map((p) => ({ x: p.position.x, y: p.position.y, z: p.position.z, entered: p.entered, rest: p.rest, size: p.size })),
      particles: particles.length,
      brightness: draw.uniforms.uBrightness.value,
      drawn: draw.points.geometry.drawRange.count,
    }),
    points: draw.points,
    dispose() {
      draw.points.removeFromParent();
      draw.points.geometry.dispose();
      draw.points.material.dispose();
    },
  });
}
