// One bout at the glass, step by step: the fish hold at their goals, the
// ready one strokes at the glass, a peck counts when the bob comes close;
// and a tap's flinch.
import * as THREE from 'three';
import { peckStroke } from '../decor-motion.js';
import { eligible } from './glass-points.js';

const FLINCH_S = 1.38;
const WAG_S = 0.3;
const smoothstep = (x) => {
  const t = Math.min(1, Math.max(0, x));
  return t * t * (3 - 2 * t);
};

export function newBoutState(chosen, rect) {
  return {
    ...chosen,
    index: 0,
    attempts: 0,
    t: null, // stroke time, null between strokes
    waited: 0,
    grace: null,
    hitDone: false,
    tapped: false,
    struck: null,
    pecker: null,
    resume: null,
    catRect: rect.slice(),
    flinch: null,
    wag: null,
    wagSign: 1,
    pecks: 0,
  };
}

const strokeLength = (bout) => (bout.frontApproach ? 0.69 : bout.frontPane ? 0.74 : 0.92);
const laneScale = (bout) => (bout.side === 'front-right' || bout.side === 'right' ? 0.58 : 0.7);

function holdRadius(bout, svc) {
  if (bout.frontApproach) return svc.hold ? 0.58 : 0.48;
  return bout.frontPane ? 0.28 : 0.42;
}

function ready(bout, m) {
  const f = m.fish;
  if (!eligible(f)) return false;
  const reach = bout.frontApproach ? 0.78 : bout.frontPane ? 0.34 : 0.55;
  if (f.head.distanceTo(m.goal) > reach) return false;
  if (f.forward.dot(bout.heading) < 0.45) return false;
  return !bout.frontApproach || !(f.speed > 0.85);
}

const hitPoint = (bout, m) =>
  bout.side === 'right' ? new THREE.Vector3(m.point.x, m.fish.head.y, m.fish.head.z) : new THREE.Vector3(m.fish.head.x, m.fish.head.y, m.point.z);

function strokeClear(from, to, boxes) {
  const dir = to.clone().sub(from);
  const ray = new THREE.Ray(from, dir.clone().normalize());
  const len = dir.length();
  const hit = new THREE.Vector3();
  return boxes.every((b) => !ray.intersectBox(b, hit) || hit.distanceTo(from) > len);
}

function hitCounts(bout, m, hit, env) {
  if (m.fish.forward.dot(bout.heading) < 0.45) return false;
  if (bout.side !== 'right') return true;
  const b = env.bounds();
  if (!(hit.y > b.minY) || hit.z < b.minZ || hit.z > b.maxZ) return false;
  const s = env.project(hit);
  if (!s || s[0] < 0 || s[0] > 1 || s[1] < 0 || s[1] > 1) return false;
  return strokeClear(m.fish.head, hit, env.boxes());
}

function clearStroke(svc) {
  svc.stationary = false;
  svc.bob = 0;
  svc.peckPitch = 0;
  svc.peckSpeed = 0;
}

// Starts the flinch of a tap for `fish` and its nearest bout neighbour.
export function startFlinch(bout, fish) {
  const m = bout.members.find((x) => x.fish === fish);
  if (!m) return false;
  const others = bout.members.filter((x) => x !== m && eligible(x.fish));
  others.sort((a, b) => a.fish.head.distanceTo(fish.head) - b.fish.head.distanceTo(fish.head));
  const who = [m, ...others.slice(0, 1)];
  for (const x of who) clearStroke(x.service);
  bout.t = null;
  bout.flinch = { t: 0, who };
  bout.index = bout.members.indexOf(m);
  bout.resume = fish;
  return true;
}

function stepFlinch(bout, dt) {
  const fl = bout.flinch;
  fl.t += dt;
  for (const m of fl.who) {
    const pull = 0.3 * (Number.isFinite(m.fish.length) ? m.fish.length : 0.5);
    const back = smoothstep(fl.t / 0.3) - smoothstep((fl.t - 0.42) / 0.93);
    m.service.target.copy(m.goal).addScaledVector(bout.heading, -pull * back);
    m.service.flinch = fl.t < FLINCH_S ? Math.sin(Math.PI * Math.min(fl.t / 0.34, 1)) : 0;
  }
  if (fl.t < FLINCH_S) return;
  for (const m of fl.who) {
    m.service.target.copy(m.goal);
    m.service.flinch = 0;
  }
  bout.flinch = null;
  bout.resume = null;
}

// Advances the bout by dt. env: {bounds(), boxes(), project(p), onStroke(m),
// onPeck(m, hit), onEnd(sixPecks)}. Answers nothing; the callbacks tell.
export function stepBout(bout, dt, env) {
  if (bout.flinch) {
    stepFlinch(bout, dt);
    return;
  }
  if (bout.grace !== null) {
    bout.grace -= dt;
    if (bout.grace <= 0) env.onEnd(bout.pecks >= 6);
    return;
  }
  if (!bout.resume && ((bout.pecks >= 6 && bout.t === null) || bout.attempts >= 12)) {
    bout.grace = 2.2;
    for (const m of bout.members) clearStroke(m.service);
    return;
  }
  for (const m of bout.members) {
    const svc = m.service;
    const inStroke = bout.t !== null && m === bout.members[bout.index];
    svc.hold = !inStroke && m.fish.head.distanceTo(m.goal) <= holdRadius(bout, svc);
    if (!inStroke) svc.stationary = svc.hold;
  }
  if (bout.wag) {
    bout.wag.t += dt;
    const u = bout.wag.t / WAG_S;
    bout.wag.m.service.wag = u > 0 && u < 1 ? bout.wag.sign * 0.16 * Math.sin(Math.PI * u) : 0;
    if (u >= 1) bout.wag = null;
  }
  if (bout.t === null) {
    let m = bout.members[bout.index];
    if (!ready(bout, m)) {
      const other = bout.side === 'left' || bout.side === 'bottom' ? null : bout.members.find((x) => ready(bout, x));
      if (other) {
        bout.index = bout.members.indexOf(other);
        m = other;
      } else {
        bout.waited += dt;
        if (bout.waited >= 5) {
          bout.waited = 0;
          bout.index = (bout.index + 1) % bout.members.length;
          bout.attempts += 4;
        }
        return;
      }
    }
    bout.waited = 0;
    bout.t = 0;
    bout.hitDone = false;
    bout.tapped = false;
    bout.struck = m.fish;
    m.service.hold = false;
    m.service.stationary = true;
    env.onStroke(m);
  }
  const m = bout.members[bout.index];
  const svc = m.service;
  bout.t += dt;
  const bob = peckStroke(bout.t / laneScale(bout));
  svc.bob = bob;
  svc.peckPitch = -0.035 - 0.3 * bob;
  svc.peckSpeed = 0.026 + 0.084 * bob;
  if (!bout.hitDone && bob > 0.92) {
    bout.hitDone = true;
    const hit = hitPoint(bout, m);
    if (hitCounts(bout, m, hit, env)) {
      bout.pecks += 1;
      bout.pecker = m.fish;
      env.onPeck(m, hit);
      if (m.fish.small && bout.pecks % 2 === 0) {
        bout.wagSign = -bout.wagSign;
        bout.wag = { m, t: -Math.max(0, strokeLength(bout) - bout.t), sign: bout.wagSign };
      }
    }
  }
  if (bout.t >= strokeLength(bout)) {
    clearStroke(svc);
    bout.t = null;
    bout.index = (bout.index + 1) % bout.members.length;
    bout.attempts += 1;
  }
}
