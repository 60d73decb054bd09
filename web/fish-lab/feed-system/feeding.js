// The fish at the food: each hungry fish claims a pellet (the closest fish
// first, so a school spreads out), aims where the pellet will be, bites
// when it is within reach and sparkles; after a meal it stays contented for
// a while. It writes the fish fields the school's feeding pace reads:
// feedTarget, feedPellet, feedBoost and happy.
import * as THREE from 'three';
import { BOOST_TIME, KIND_BUBBLE, KIND_SPARK, between } from './tuning.js';
import { clamp } from '../../lib/math.js';

const CLAIM_PENALTY = 1.35;
const SPARK_RATE = 12 * 1.5;

const finiteVec = (v) => !!v && Number.isFinite(v.x) && Number.isFinite(v.y) && Number.isFinite(v.z);
const mouth = (fish) => fish.head;

// pellets and splash: the feed's parts; bounds: the swim bounds; onEat(fish,
// position) or null; rng: the generator.
export function createFeeding({ pellets, splash, bounds, onEat, rng }) {
  const meals = new WeakMap();
  const probe = new THREE.Vector3();
  const toPellet = new THREE.Vector3();
  const food = pellets.list;

  function mealOf(fish) {
    let m = meals.get(fish);
    if (!m) {
      m = { eaten: 0, fullUntil: 0, bubbleTimer: 0, target: null, meal: 6 + Math.floor(rng() * 4), sparkClock: 0, aim: new THREE.Vector3() };
      meals.set(fish, m);
    }
    return m;
  }

  // Eats the nearest pellet within reach of the mouth or just ahead of it.
  function bite(fish, m, clock) {
    const L = fish.length;
    const reach = clamp(0.27 * L, 0.25, 0.46);
    const forward = finiteVec(fish.forward) ? fish.forward : toPellet.set(1, 0, 0);
    probe.copy(mouth(fish)).addScaledVector(forward, clamp(0.1 * L, 0.06, 0.18));
    let best = null;
    let bestD = reach;
    for (const p of food) {
      if (!p.entered) continue;
      const d = Math.min(p.position.distanceTo(mouth(fish)), p.position.distanceTo(probe));
      if (d <= bestD) {
        best = p;
        bestD = d;
      }
    }
    if (!best) return false;
    pellets.remove(best);
    fish.feedBoost = BOOST_TIME;
    splash.emit(KIND_BUBBLE, mouth(fish), 2 + Math.floor(rng() * 3));
    splash.emit(KIND_SPARK, mouth(fish), 5);
    if (typeof onEat === 'function') onEat(fish, best.position.clone());
    m.eaten += 1;
    if (m.target === best) m.target = null;
    if (m.eaten >= m.meal) {
      m.fullUntil = clock + between(rng, 8, 14);
      m.bubbleTimer = between(rng, 2.4, 4.5);
      fish.happy = true;
    }
    return true;
  }

  function nearestEntered(fish, reach) {
    let best = Infinity;
    for (const p of food) if (p.entered) best = Math.min(best, p.position.distanceTo(mouth(fish)));
    return best <= reach ? best : null;
  }

  // Where the fish meets the pellet: on its way down, or just above the sand.
  function aim(fish, m, p, d) {
    const floor = pellets.landing(p);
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
      for (const p of food) {
        if (!p.entered) continue;
        toPellet.subVectors(p.position, mouth(fish));
        const d = toPellet.length();
        if (d > reach) continue;
        const facing = forward && d > 1e-9 ? Math.max(0, forward.dot(toPellet) / d) : 0;
        const resting = p.rest > 0 || p.position.y <= pellets.landing(p) + 1e-9;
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

  function stepFish(fish, dt, clock, reach, hungry) {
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
      splash.emit(KIND_SPARK, mouth(fish), n);
    } else m.sparkClock = 0;
    if (clock < m.fullUntil) {
      fish.happy = true;
      m.bubbleTimer -= dt;
      if (m.bubbleTimer <= 0) {
        splash.emit(KIND_BUBBLE, mouth(fish), 1 + Math.floor(rng() * 2));
        m.bubbleTimer = between(rng, 2.8, 5.2);
      }
      return;
    }
    if (m.fullUntil > 0) {
      m.fullUntil = 0;
      m.eaten = 0;
      m.meal = 6 + Math.floor(rng() * 4);
    }
    const busy = !!fish.glassTarget || !!fish.probeTarget || fish.escapeTimer > 0;
    if (busy || !pellets.anyEntered()) return;
    if (bite(fish, m, clock)) return;
    const nearest = nearestEntered(fish, reach);
    if (nearest !== null) hungry.push({ fish, m, nearest });
  }

  // One frame of every fish at the food; clock: the feed's time.
  function step(fish, dt, clock) {
    const reach = Math.max(6.8, 0.92 * (bounds.maxX - bounds.minX));
    const hungry = [];
    for (const f of Array.isArray(fish) ? fish : []) stepFish(f, dt, clock, reach, hungry);
    claim(hungry, reach);
  }

  return { step };
}
