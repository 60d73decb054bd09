// Decor visits. A squad of small schooling fish cruises, circles a piece of
// decor together, pecks at it as a group and cruises on; a larger fish on its
// own circles an unclaimed piece now and then. Each visit is a navigation
// service the steering follows: a target, a heading, and for pecks a bob.
//
// Exports
//   CRUISE, ORBIT, ORBIT_DECOR, PECK_GROUP     squad modes and task kinds
//   ORBIT_KINDS                                the decor kinds fish visit
//   peckStroke(lane)                           the bob of one peck
//   advanceSquad(squad, members, dt, obstacles, otherSquads)
//   decorMotion(fish, dt, time, obstacles, scene, emit, group) → service | null
import * as THREE from 'three';
import { clamp, lerp } from '../lib/math.js';
import { fishCenter } from './ecology.js';

export const CRUISE = 'CRUISE';
export const ORBIT = 'ORBIT';
export const ORBIT_DECOR = 'ORBIT_DECOR';
export const PECK_GROUP = 'PECK_GROUP';
export const ORBIT_KINDS = Object.freeze(['seiryu_rock_s', 'azalea_driftwood', 'vallisneria_tuft', 'river_pebbles', 'stone_lantern']);

const PECK_PERIOD = 0.88;
const SQUAD_ORBIT_RATE = 1.12;
const REACH = Object.freeze({ [ORBIT_DECOR]: 1.17, [ORBIT]: 1.42, [PECK_GROUP]: 1.28 });
const SOLO_APPROACH_LIMIT = 10.5;
const SOLO_ACTIVE_LIMIT = 13;
const SOLO_ORBIT_TIME = 4.8;

const usable = (dt) => Number.isFinite(dt) && dt > 0;
const finiteVec = (v) => !!v && Number.isFinite(v.x) && Number.isFinite(v.y) && Number.isFinite(v.z);
const range = (rng, a, b) => a + (b - a) * rng();
const rngOf = (fish) => (typeof fish?.rng === 'function' ? fish.rng : Math.random);

export function peckStroke(lane) {
  const s = Math.sin(Math.PI * clamp((lane - 0.09) / 0.72, 0, 1));
  return s * s;
}

// ------------------------------------------------------------------ tank space

const heightAt = (b, fraction) => lerp(b.minY, b.maxY, fraction);

// Clamps lo..hi, or takes the middle when the span is too small for the inset.
function inside(v, lo, hi, inset) {
  return lo + inset <= hi - inset ? clamp(v, lo + inset, hi - inset) : (lo + hi) / 2;
}

// A target point kept clear of the glass, floor and ceiling.
function bounded(b, p) {
  p.x = inside(p.x, b.minX, b.maxX, 0.38);
  p.y = inside(p.y, b.minY, b.maxY, 0.13);
  p.z = inside(p.z, b.minZ, b.maxZ, 0.35);
  return p;
}

const isOrbitKind = (o) => !!o?.box && ORBIT_KINDS.includes(o.kind) && !o.box.isEmpty();
const objectById = (obstacles, id) => (id === null || id === undefined ? null : ((obstacles ?? []).find((o) => o?.id === id && o.box) ?? null));

function boxCenter(box, out) {
  return out.set((box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, (box.min.z + box.max.z) / 2);
}

function boxDistance(box, p) {
  const dx = Math.max(box.min.x - p.x, 0, p.x - box.max.x);
  const dy = Math.max(box.min.y - p.y, 0, p.y - box.max.y);
  const dz = Math.max(box.min.z - p.z, 0, p.z - box.max.z);
  return Math.hypot(dx, dy, dz);
}

// Horizontal direction from the object's centre towards p, turned to the
// front when it points backwards (so a peck is seen, not hidden behind).
function approachDirection(center, p, out) {
  out.set(p.x - center.x, 0, p.z - center.z);
  if (!(out.lengthSq() > 1e-10)) return out.set(0, 0, 1);
  out.normalize();
  if (out.z < 0.15) {
    out.z = 0.35;
    out.normalize();
  }
  return out;
}

// The angle of p on the ellipse of radii rx, rz about c.
const ellipseAngle = (c, p, rx, rz) => Math.atan2((p.z - c.z) / rz, (p.x - c.x) / rx);

// +1 or −1: the way round that matches a heading along x at that angle.
const orbitSign = (angle, forwardX) => (Math.sin(angle) * (forwardX ?? 0) > 0 ? -1 : 1);

const facingX = (fish) => ((fish.forward?.x ?? 0) < 0 ? -1 : 1);

// ------------------------------------------------------------------ squads

const claimedBy = (squads, self) => new Set((squads ?? []).filter((s) => s && s !== self && s.mode !== CRUISE && s.objectId != null).map((s) => s.objectId));

// Orbit-kind decor nearest to the squad's home point (pieces with a swim
// gap after the others); the nearest free one unless all are taken.
function chooseObject(squad, b, obstacles, others) {
  const home = new THREE.Vector3(squad.cruiseCenter.x, heightAt(b, 0.47), squad.cruiseCenter.z);
  const list = (obstacles ?? [])
    .filter(isOrbitKind)
    .map((o) => ({ o, gap: o.gap ? 1 : 0, d: boxDistance(o.box, home) }))
    .sort((a, c) => a.gap - c.gap || a.d - c.d)
    .map((e) => e.o);
  if (list.length === 0) return null;
  const taken = claimedBy(others, squad);
  return list.find((o) => !taken.has(o.id)) ?? list[0];
}

function cruiseAgain(squad, duration) {
  squad.mode = CRUISE;
  squad.elapsed = 0;
  squad.duration = duration;
  squad.objectId = null;
  squad.object = null;
  squad.target = null;
  squad.heading = null;
}

function firstUse(squad, members) {
  const b = members[0].bounds;
  const meanX = members.reduce((s, f) => s + f.head.x, 0) / members.length;
  const x = inside(meanX, b.minX, b.maxX, 1.85);
  const z = inside(members[0].preferredDepth ?? 0, b.minZ, b.maxZ, 1.1);
  squad.cruiseCenter = new THREE.Vector3(x, 0, z);
  squad.turnSign = squad.index % 2 === 0 ? 1 : -1;
}

const squadPoint = new THREE.Vector3();
const squadCentre = new THREE.Vector3();

// The orbit ellipse about the object, its level and a waypoint on it.
function orbitShape(box, b) {
  return {
    rx: Math.min(2.2, 0.65 * (box.max.x - box.min.x) + 0.96),
    rz: Math.min(0.76, 0.45 * (box.max.z - box.min.z) + 0.44),
    level: clamp(box.max.y + 0.12, heightAt(b, 0.18), heightAt(b, 0.46)),
  };
}

function waypoint(c, shape, b, a, out) {
  return bounded(b, out.set(c.x + shape.rx * Math.cos(a), shape.level + 0.05 * Math.sin(2 * a), c.z + shape.rz * Math.sin(a)));
}

function startOrbit(squad, object, pilot, b, rng) {
  squad.mode = ORBIT_DECOR;
  squad.elapsed = 0;
  squad.duration = range(rng, 4.6, 5.6);
  squad.serial += 1;
  squad.objectId = object.id;
  squad.object = object;
  const c = boxCenter(object.box, squadCentre);
  const shape = orbitShape(object.box, b);
  squad.orbitAngle = ellipseAngle(c, fishCenter(pilot), shape.rx, shape.rz);
  squad.orbitSign = orbitSign(squad.orbitAngle, pilot.forward?.x);
}

function startPeck(squad, object, pilot, b, rng) {
  squad.mode = PECK_GROUP;
  squad.elapsed = 0;
  squad.duration = range(rng, 2.2, 3.0);
  const c = boxCenter(object.box, squadCentre);
  const dir = approachDirection(c, fishCenter(pilot), new THREE.Vector3());
  squad.approach = dir;
  squad.peckHeading = dir.clone().negate();
  squad.peckSign = facingX(pilot);
  const box = object.box;
  const reach = Math.max(box.max.x - box.min.x, box.max.z - box.min.z) / 2 + 0.36;
  const y = clamp(box.min.y + 0.68 * (box.max.y - box.min.y), heightAt(b, 0.14), heightAt(b, 0.44));
  squad.target = bounded(b, new THREE.Vector3(c.x + dir.x * reach, y, c.z + dir.z * reach));
  squad.heading = squad.peckHeading.clone();
}

function endPeck(squad, members, rng) {
  cruiseAgain(squad, range(rng, 6.5, 9.5));
  for (const f of members) {
    if (f.escapeTimer > 0) continue;
    f.state = 'BURST';
    f.stateTimer = f.stateDuration = range(rng, ...(f.preset?.burstDuration ?? [0.3, 0.6]));
    f.stateElapsed = 0;
  }
}

// Once per squad per frame, before its members step.
export function advanceSquad(squad, members, dt, obstacles, otherSquads = []) {
  if (!squad || !Array.isArray(members) || members.length === 0 || !usable(dt)) return squad;
  const pilot = members[0];
  const b = pilot.bounds;
  const rng = rngOf(pilot);
  squad.elapsed += dt;
  if (!squad.cruiseCenter) firstUse(squad, members);

  // The object may have gone with the last decor change.
  let object = null;
  if (squad.mode !== CRUISE) {
    object = objectById(obstacles, squad.objectId);
    if (!object) cruiseAgain(squad, 3.5);
    else squad.object = object;
  }

  if (squad.elapsed >= squad.duration) {
    if (squad.mode === CRUISE) {
      const chosen = chooseObject(squad, b, obstacles, otherSquads);
      if (chosen) {
        object = chosen;
        startOrbit(squad, chosen, pilot, b, rng);
      } else cruiseAgain(squad, range(rng, 3.5, 6.5));
    } else if (squad.mode === ORBIT_DECOR) startPeck(squad, object, pilot, b, rng);
    else endPeck(squad, members, rng);
  }

  if (squad.mode === ORBIT_DECOR && object) {
    const c = boxCenter(object.box, squadCentre);
    const shape = orbitShape(object.box, b);
    const sign = squad.orbitSign < 0 ? -1 : 1;
    if (fishCenter(pilot).distanceTo(waypoint(c, shape, b, squad.orbitAngle, squadPoint)) < 0.94) squad.orbitAngle += SQUAD_ORBIT_RATE * sign * dt;
    const a = squad.orbitAngle + 0.47 * sign;
    squad.target = waypoint(c, shape, b, a, squad.target?.isVector3 ? squad.target : new THREE.Vector3());
    const heading = squad.heading?.isVector3 ? squad.heading : new THREE.Vector3();
    squad.heading = heading.set(-shape.rx * Math.sin(a) * sign, 0, shape.rz * Math.cos(a) * sign).normalize();
  }
  return squad;
}

// ------------------------------------------------------------------ per fish

// What a fish keeps between frames: its task, the wait before the next solo
// visit and how often it reached each kind of visit.
function stateOf(fish) {
  if (!fish.decorState) {
    fish.decorState = { task: null, wait: range(rngOf(fish), 5, 11), stats: { [ORBIT]: 0, [ORBIT_DECOR]: 0, [PECK_GROUP]: 0 }, bubbles: 0 };
  }
  return fish.decorState;
}

const hoverGrace = (fish) => fish.archetype === 'hover_grace';

function coolDown(fish, st) {
  const rng = rngOf(fish);
  st.wait = hoverGrace(fish) && (fish.hasCamera || fish.paper) ? range(rng, 8, 15) : range(rng, 3.2, 6.3);
}

function endTask(fish, st) {
  if (fish.decorTask === st.task) fish.decorTask = null;
  st.task = null;
  coolDown(fish, st);
  return null;
}

// Squads count only from two members.
function liveSquad(group) {
  const squad = group?.squad ?? null;
  if (!squad || group.solo) return null;
  return (group.members?.length ?? 0) > 1 ? squad : null;
}

function newTask(kind, object, serial, rng) {
  return {
    kind,
    objectId: object.id,
    objectKind: object.kind,
    object,
    age: 0,
    t: 0,
    stage: 'approach',
    taps: rng() < 0.5 ? 2 : 3,
    lastTap: -1,
    serial,
    target: new THREE.Vector3(),
    heading: new THREE.Vector3(1, 0, 0),
    stationary: false,
    active: false,
    peckPitch: 0,
    peckPhase: 0,
    bob: 0,
    peckSpeed: 0,
    orbitSign: 1,
    spot: null,
  };
}

const claimedByNeighbours = (group) =>
  new Set((group?.neighbours ?? []).map((s) => (s.fish ?? s).decorTask?.objectId).filter((id) => id !== undefined && id !== null));

// The nearest visitable piece nobody else is visiting, or null.
function soloObject(fish, obstacles, group) {
  const taken = claimedByNeighbours(group);
  const c = fishCenter(fish);
  let best = null;
  let bestD = Infinity;
  for (const o of obstacles ?? []) {
    if (!isOrbitKind(o) || taken.has(o.id)) continue;
    const d = boxDistance(o.box, c);
    if (d < bestD) {
      best = o;
      bestD = d;
    }
  }
  return best;
}

const scratchC = new THREE.Vector3();
const scratchP = new THREE.Vector3();

// A lone fish's circle: wider than the squad's, since a sheet needs room.
function soloOrbitTarget(fish, task, b) {
  const box = task.object.box;
  const L = fish.length;
  const rx = 0.68 * (box.max.x - box.min.x) + 1.25 + 0.62 * L;
  const rz = Math.min(0.78 + 0.3 * L, 0.45 * (box.max.z - box.min.z) + 0.48 + 0.3 * L);
  const c = boxCenter(box, scratchC);
  const a = ellipseAngle(c, fishCenter(fish), rx, rz) + 0.56 * task.orbitSign;
  bounded(b, task.target.set(c.x + rx * Math.cos(a), heightAt(b, 0.5), c.z + rz * Math.sin(a)));
  task.heading.set(-rx * Math.sin(a) * task.orbitSign, 0, rz * Math.cos(a) * task.orbitSign).normalize();
}

// The closest point of the object's solid cells (or its box) to p.
function contactPoint(object, p, out) {
  const cells = Array.isArray(object.detail) && object.detail.length > 0 ? object.detail : [object.box];
  let best = Infinity;
  for (const cell of cells) {
    const d = boxDistance(cell, p);
    if (d < best) {
      best = d;
      out.set(clamp(p.x, cell.min.x, cell.max.x), clamp(p.y, cell.min.y, cell.max.y), clamp(p.z, cell.min.z, cell.max.z));
    }
  }
  return out;
}

// A member's place at the group peck: its own lane beside the others, a
// little off the nearest solid part, facing the object.
function peckTarget(fish, task, b, index, count) {
  const box = task.object.box;
  const c = boxCenter(box, scratchC);
  const dir = approachDirection(c, fishCenter(fish), new THREE.Vector3());
  const side = new THREE.Vector3(-dir.z, 0, dir.x);
  const lane = index - (count - 1) / 2;
  const reach = Math.max(box.max.x - box.min.x, box.max.z - box.min.z) / 2 + 0.36;
  const y = clamp(box.min.y + 0.68 * (box.max.y - box.min.y), heightAt(b, 0.14), heightAt(b, 0.44));
  const spot = scratchP.set(c.x + dir.x * reach, y, c.z + dir.z * reach).addScaledVector(side, lane * 0.12);
  const contact = contactPoint(task.object, spot, new THREE.Vector3());
  const standOff = 0.36 + 0.25 * fish.length + 0.06 * Math.abs(lane);
  task.target
    .copy(contact)
    .addScaledVector(dir, standOff)
    .addScaledVector(side, clamp(0.15 * lane, -0.67, 0.67));
  task.target.y = clamp(spot.y + 0.14 * Math.sin(2.4 * index), heightAt(b, 0.12), heightAt(b, 0.48));
  bounded(b, task.target);
  task.heading.copy(dir).negate();
  task.spot = true;
}

// The bob of the taps, a bubble now and then at a tap's peak.
function peck(fish, task, st, emit) {
  const phase = task.t / PECK_PERIOD;
  const tap = Math.floor(phase);
  const lane = phase - tap;
  const bob = tap < task.taps ? peckStroke(lane) : 0;
  task.peckPhase = phase;
  task.bob = bob;
  task.peckPitch = -0.035 - 0.3 * bob;
  task.peckSpeed = 0.026 + 0.084 * bob;
  if (bob > 0.92 && task.lastTap < tap) {
    task.lastTap = tap;
    const r = rngOf(fish)();
    const n = r < 0.14 ? 2 : r < 0.38 ? 1 : 0;
    if (n > 0 && typeof emit === 'function') {
      emit(fish.head, n);
      st.bubbles += n;
    }
  }
}

function arrive(fish, task, st, squad, group) {
  task.stage = 'active';
  task.active = true;
  st.stats[task.kind] += 1;
  if (!squad) return;
  if (task.kind === ORBIT_DECOR && squad.orbitCounted !== task.serial) {
    squad.orbitCounted = task.serial;
    squad.orbitCount = (squad.orbitCount ?? 0) + 1;
  }
  if (task.kind === PECK_GROUP) {
    if (squad.peckArrivals?.serial !== task.serial) squad.peckArrivals = { serial: task.serial, ids: new Set(), counted: false };
    const arrivals = squad.peckArrivals;
    arrivals.ids.add(fish.id);
    if (!arrivals.counted && arrivals.ids.size >= Math.ceil((group.members?.length ?? 1) / 2)) {
      arrivals.counted = true;
      squad.peckCount = (squad.peckCount ?? 0) + 1;
    }
  }
}

// The fish's decor task for this frame, called when nothing more urgent
// steers it. Returns the service (also kept as fish.decorTask) or null.
export function decorMotion(fish, dt, time, obstacles, scene, emit, group) {
  void scene;
  const st = stateOf(fish);
  // Another part of the step may have ended the task (a probe, a stall).
  if (st.task && fish.decorTask !== st.task) endTask(fish, st);
  if (!usable(dt)) return st.task;
  const blocked = fish.escapeTimer > 0 || (fish.forcedTurn?.timer ?? 0) > 0 || (fish.guard?.stallFrames ?? 0) > 1 || (fish.recovery?.timer ?? 0) > 0;
  if (st.task && blocked) return endTask(fish, st);
  const b = fish.bounds;
  const squad = liveSquad(group);
  let task = st.task;

  if (squad) {
    if (squad.mode === CRUISE) return task ? endTask(fish, st) : null;
    const object = objectById(obstacles, squad.objectId);
    if (!object) return task ? endTask(fish, st) : null;
    if (blocked) return null;
    if (!task || task.kind !== squad.mode || task.serial !== squad.serial || task.objectId !== object.id) {
      task = st.task = newTask(squad.mode, object, squad.serial, rngOf(fish));
    }
    task.object = object;
  } else {
    if (!hoverGrace(fish)) return task ? endTask(fish, st) : null;
    if (task) {
      const object = objectById(obstacles, task.objectId);
      if (!object) return endTask(fish, st);
      task.object = object;
    } else {
      st.wait -= dt;
      if (st.wait > 0 || blocked || (Number.isFinite(fish.nextDecorTaskAt) && time < fish.nextDecorTaskAt)) return null;
      const object = soloObject(fish, obstacles, group);
      if (!object) {
        st.wait = range(rngOf(fish), 5, 11);
        return null;
      }
      task = st.task = newTask(ORBIT, object, 0, rngOf(fish));
      const c = boxCenter(object.box, scratchC);
      task.orbitSign = orbitSign(Math.atan2(fishCenter(fish).z - c.z, fishCenter(fish).x - c.x), fish.forward?.x);
    }
  }

  task.age += dt;
  if (task.stage === 'active') task.t += dt;
  if (!squad && ((task.stage === 'approach' && task.age > SOLO_APPROACH_LIMIT) || task.t > SOLO_ACTIVE_LIMIT)) return endTask(fish, st);

  if (task.kind === ORBIT_DECOR) {
    if (finiteVec(squad.target)) task.target.copy(squad.target);
    if (finiteVec(squad.heading)) task.heading.copy(squad.heading);
  } else if (task.kind === ORBIT) {
    if (task.t > SOLO_ORBIT_TIME) return endTask(fish, st);
    soloOrbitTarget(fish, task, b);
  } else if (task.kind === PECK_GROUP) {
    if (!task.spot) peckTarget(fish, task, b, group.index ?? group.members.indexOf(fish), group.members.length);
    if (task.stage === 'active') peck(fish, task, st, emit);
  }

  if (task.stage === 'approach' && fishCenter(fish).distanceTo(task.target) <= REACH[task.kind]) arrive(fish, task, st, squad, group);
  task.stationary = task.kind === PECK_GROUP && task.stage === 'active';
  fish.decorTask = task;
  return task;
}
