// The school: fish list, decor obstacles, pointer, squads and their beat,
// wake bubbles and the simulation clock; plus the facade that adds the
// feeding pace.
import * as THREE from 'three';
import { random } from '../art.js';
import { advanceSquad } from './decor-motion.js';
import { FEED_SPEED, HAPPY_SPEED } from './feed-system.js';
import { placeFish, poseIsSafe, solidBoxes, startEscape } from './ecology.js';
import { indexBoxes, nearBall } from './ecology/box-index.js';
import { smoothstep } from './kinematics.js';
import { cameraBasis, chooseObserver, fitPaper, prepareTurn, updatePaper, updatePointer } from './paper-motion.js';
import { SPECIES_PRESETS } from './fish-presets.js';
import { SpineFish } from './spine-fish.js';
import { stepFish } from './fish-step.js';
import { joinSquad, listNeighbours, newGroup, refreshSnapshot, snapshot, swimAlone } from './spine-fish-system/frame-records.js';

export { FEED_SPEED, HAPPY_SPEED };

export const SCHOOL_SEED = 563;
export const BUBBLE_SEED = 8237;
export const BUBBLE_LIMIT = 320;
export const BUBBLE_RATE = 2.25;
export const MAX_DT = 0.05;

const usable = (dt) => Number.isFinite(dt) && dt > 0;
const range = (rng, a, b) => a + (b - a) * rng();
const finiteVec = (v) => !!v && Number.isFinite(v.x) && Number.isFinite(v.y) && Number.isFinite(v.z);

// ------------------------------------------------------------------ squads

// About six fish per squad, at most four; none for fewer than two.
export function squadCount(n) {
  if (n < 2) return 0;
  return Math.min(4, Math.max(1, Math.round(n / 6)));
}

// Schooling fish (sorted by species id, then id) cut into squad slices.
export function squadSlices(members) {
  const n = members.length;
  const count = squadCount(n);
  const out = [];
  for (let i = 0; i < count; i++) out.push(members.slice(Math.floor((i * n) / count), Math.floor(((i + 1) * n) / count)));
  return out;
}

export const squadKey = (members) => 'mixed:' + members.map((f) => f.id).join(',');

function bySpeciesThenId(a, b) {
  const sa = String(a.speciesId ?? '');
  const sb = String(b.speciesId ?? '');
  if (sa !== sb) return sa < sb ? -1 : 1;
  return a.id - b.id;
}

function newSquad(key, index) {
  return {
    key,
    index,
    mode: 'CRUISE',
    elapsed: 0,
    duration: 3.5 + 0.9 * index,
    turnSign: index % 2 === 0 ? 1 : -1,
    cruiseCenter: null,
    objectId: null,
    object: null,
    serial: 0,
    target: null,
    heading: null,
    orbitAngle: 0,
    orbitSign: 1,
    peckSign: 1,
    peckHeading: null,
    orbitCount: 0,
    peckCount: 0,
    beat: { active: false, left: 0.68 + 0.16 * index, duration: 0, cycles: 0 },
  };
}

// The squad's shared burst-and-coast rhythm.
export function advanceBeat(squad, dt, rng) {
  const beat = squad.beat;
  beat.left -= dt;
  if (beat.left > 0) return;
  beat.active = !beat.active;
  if (beat.active) {
    beat.cycles += 1;
    beat.duration = range(rng, 0.3, 0.6);
    if (beat.cycles % 9 === 0 && squad.mode === 'CRUISE') squad.turnSign = -squad.turnSign;
  } else beat.duration = range(rng, 0.66, 1.18);
  beat.left = beat.duration;
}

// ------------------------------------------------------------------ bubbles

function buildBubblePool() {
  const geometry = new THREE.SphereGeometry(1, 10, 8);
  const material = new THREE.MeshPhysicalMaterial({
    color: 0xdff8ff,
    roughness: 0.06,
    metalness: 0.15,
    clearcoat: 1,
    transparent: true,
    opacity: 0.55,
    emissive: 0x2f7d85,
    emissiveIntensity: 0.28,
    depthWrite: false,
  });
  const mesh = new THREE.InstancedMesh(geometry, material, BUBBLE_LIMIT);
  mesh.name = 'SchoolBubbles';
  mesh.renderOrder = 25;
  mesh.frustumCulled = false;
  const records = Array.from({ length: BUBBLE_LIMIT }, () => ({
    active: false,
    position: new THREE.Vector3(),
    velocity: new THREE.Vector3(),
    size: 0,
    age: 0,
    life: 1,
    phase: 0,
  }));
  return { mesh, records, cursor: 0, carry: 0, rng: random(BUBBLE_SEED), dirty: true };
}

const parked = new THREE.Matrix4().compose(new THREE.Vector3(0, -99, 0), new THREE.Quaternion(), new THREE.Vector3(1e-4, 1e-4, 1e-4));
const bubbleMatrix = new THREE.Matrix4();
const bubbleQuat = new THREE.Quaternion();
const bubbleScale = new THREE.Vector3();

// ------------------------------------------------------------------ the school

export class SpineFishSystem {
  // scene: where the school's group and the bubbles go; bounds: the swim
  // bounds record shared with the scene; camera: the sheet camera or null.
  constructor({ scene = null, bounds, camera = null, textures = null } = {}) {
    this.bounds = bounds ?? { minX: -2.12, maxX: 2.12, minY: 0.98, maxY: 7.74, minZ: -2.12, maxZ: 2.12 };
    this.camera = camera;
    this.textures = textures;
    this.fish = [];
    this.obstacles = [];
    this.solid = [];
    this.solidSource = this.obstacles;
    this.solidIndex = indexBoxes(this.solid);
    this.nearLists = new WeakMap();
    // Per-fish records the update refills every frame.
    this.snapshots = new WeakMap();
    this.groups = new WeakMap();
    this.snaps = [];
    // Changes whenever the snapshot list does (not their contents).
    this.snapsSerial = 1;
    this.frame = 0;
    this.pointer = { active: false, x: 0, y: 0, moved: -Infinity, motionTime: -Infinity, observer: null };
    this.squads = new Map();
    this.metrics = { steers: 0, corrections: 0, poseTests: 0 };
    this.time = 0;
    // Ids are never reused: a fish added after a removal must not share the
    // id (and so the size, squad key and sheet name) of one still swimming.
    this.nextId = 1;
    this.rng = random(SCHOOL_SEED);
    this.basis = camera ? cameraBasis(camera) : null;
    this.group = new THREE.Group();
    this.group.name = 'SpineFishSchool';
    this.bubbles = buildBubblePool();
    this.group.add(this.bubbles.mesh);
    for (let i = 0; i < BUBBLE_LIMIT; i++) this.bubbles.mesh.setMatrixAt(i, parked);
    this.emitBubbles = this.emitBubbles.bind(this);
    if (scene) scene.add(this.group);
  }

  addFish(speciesKey, options = {}) {
    if (!Object.hasOwn(SPECIES_PRESETS, speciesKey)) throw new Error('Unknown fish preset: ' + speciesKey);
    const texture = options.texture ?? this.textures?.[speciesKey];
    if (!texture) throw new Error('Texture not loaded for species: ' + speciesKey);
    const fish = new SpineFish({
      ...options,
      id: this.nextId,
      preset: options.preset ?? SPECIES_PRESETS[speciesKey],
      speciesKey,
      bounds: this.bounds,
      rng: this.rng,
      texture,
      hasCamera: !!this.camera,
      camera: !!this.camera,
    });
    placeFish(fish, this.fish.map(snapshot), this.solid);
    if (fish.paper && this.camera) {
      // Face the way it swims and fit the sheet once, before the first frame.
      fish.paper.camera = this.camera;
      this.basis = cameraBasis(this.camera);
      prepareTurn(fish, 0);
      fitPaper(fish, this.solid, 1 / 60, this.basis);
    }
    this.nextId++;
    this.fish.push(fish);
    if (fish.mesh) this.group.add(fish.mesh);
    // Every fish has the field (null when it does not school), so all fish
    // keep one shape and the steps' reads of them stay monomorphic.
    fish.joinedAt = fish.schooling ? this.time : null;
    return fish;
  }

  removeFish(fish) {
    if (this.pointer.observer === fish) this.pointer.observer = null;
    const i = this.fish.indexOf(fish);
    if (i >= 0) this.fish.splice(i, 1);
    if (fish.mesh) this.group.remove(fish.mesh);
    fish.dispose?.();
  }

  setObstacles(items) {
    const floor = this.bounds.minY - 0.38;
    this.obstacles = (Array.isArray(items) ? items : []).filter((o) => o?.box && o.box.max.y > floor);
    this.refreshSolid();
    this.squads.clear();
    for (const f of this.fish) {
      if (f.wallTurn) f.wallTurn.timer = 0;
      if (f.recovery) f.recovery.timer = 0;
      f.decorTask = null;
      f.navTarget = null;
    }
    for (const f of this.fish) {
      if (poseIsSafe(f, this.solid)) continue;
      placeFish(f, this.fish.filter((o) => o !== f).map(snapshot), this.solid);
    }
  }

  // The solid boxes and their index follow the obstacle list.
  refreshSolid() {
    if (this.solidSource === this.obstacles && this.solid) return;
    this.solidSource = this.obstacles;
    // The same list as solidBoxes gives, one index group per piece.
    const solid = [];
    const groups = [];
    for (const o of this.obstacles) {
      const start = solid.length;
      solid.push(...solidBoxes([o]));
      groups.push([start, solid.length]);
    }
    this.solid = solid;
    this.solidIndex = indexBoxes(solid, groups);
  }

  setPointer(x, y) {
    if (!Number.isFinite(x) || !Number.isFinite(y)) return;
    const p = this.pointer;
    if (!p.active || Math.hypot(x - p.x, y - p.y) > 0.008) {
      p.moved = this.time;
      p.motionTime = this.time;
      p.observer = null;
    }
    p.active = true;
    p.x = x;
    p.y = y;
  }

  clearPointer() {
    this.pointer.active = false;
    this.pointer.observer = null;
  }

  // Escapes every fish within `radius` of the threat (all without a threat).
  triggerCStart(threat = null, radius = 2.4) {
    let started = 0;
    for (const f of this.fish) {
      if (finiteVec(threat) && f.head.distanceTo(threat) > radius) continue;
      if (startEscape(f, finiteVec(threat) ? threat : null, this.emitBubbles)) started++;
    }
    return started;
  }

  // Whole bubbles of the accumulated rate go out; the rest carries over.
  emitBubbles(position, count = 2, spread = 0.08) {
    if (!finiteVec(position) || !Number.isFinite(count) || count <= 0) return 0;
    const s = Number.isFinite(spread) ? Math.max(0, spread) : 0.08;
    const pool = this.bubbles;
    pool.carry += BUBBLE_RATE * count;
    const n = Math.floor(pool.carry);
    pool.carry -= n;
    const r = pool.rng;
    for (let k = 0; k < n; k++) {
      const b = pool.records[pool.cursor];
      pool.cursor = (pool.cursor + 1) % BUBBLE_LIMIT;
      b.active = true;
      b.position.set(position.x + (r() - 0.5) * s, position.y + (r() - 0.5) * (s / 2), position.z + (r() - 0.5) * s);
      b.velocity.set((r() - 0.5) * 0.14, range(r, 0.48, 0.9), (r() - 0.5) * 0.14);
      b.size = range(r, 0.015, 0.037) * 0.35;
      b.life = range(r, 1.8, 3.4);
      b.phase = r() * Math.PI * 2;
      b.age = 0;
    }
    if (n) pool.dirty = true;
    return n;
  }

  activeBubbles() {
    return this.bubbles.records.reduce((n, b) => n + (b.active ? 1 : 0), 0);
  }

  syncPaperCamera() {
    if (!this.camera) return;
    this.basis = cameraBasis(this.camera);
    for (const f of this.fish) {
      if (!f.paper) continue;
      f.paper.camera = this.camera;
      fitPaper(f, this.solid, 0, this.basis);
    }
  }

  update(dt, scene = null) {
    if (!usable(dt)) return;
    const step = Math.min(MAX_DT, dt);
    this.time += step;
    const t = this.time;

    // 2. Solid cells, camera and observer.
    this.refreshSolid();
    if (this.camera) {
      this.basis = cameraBasis(this.camera);
      chooseObserver(this.fish, this.pointer, this.camera, t);
    }

    // 3. Snapshots.
    const snaps = this.snaps;
    let relisted = snaps.length !== this.fish.length;
    if (relisted) snaps.length = this.fish.length;
    for (let i = 0; i < this.fish.length; i++) {
      const f = this.fish[i];
      let s = this.snapshots.get(f);
      if (s) refreshSnapshot(f, s);
      else this.snapshots.set(f, (s = snapshot(f)));
      if (snaps[i] !== s) {
        snaps[i] = s;
        relisted = true;
      }
    }
    if (relisted) this.snapsSerial = (this.snapsSerial + 1) >>> 0 || 1;
    const frame = (this.frame = (this.frame + 1) >>> 0 || 1);
    const groupOf = (f) => {
      let rec = this.groups.get(f);
      if (!rec) this.groups.set(f, (rec = newGroup()));
      return rec;
    };

    // 4. Squads, rebuilt from the current schoolers.
    const schoolers = this.fish.filter((f) => f.schooling && !f.glassTarget).sort(bySpeciesThenId);
    const kept = new Map();
    const live = squadSlices(schoolers).map((members, i) => {
      const text = squadKey(members);
      const squad = this.squads.get(text) ?? newSquad(text, i);
      squad.index = i;
      // The squad's own key string: the same text as last frame's, and the
      // same string, so what is kept by key is found without comparing text.
      const key = squad.key;
      kept.set(key, squad);
      return { key, squad, members };
    });
    const all = live.map((s) => s.squad);
    for (const { key, squad, members } of live) {
      advanceSquad(squad, members, step, this.obstacles, all);
      if (this.camera) advanceBeat(squad, step, this.rng);
      const slice = { key, squad, members };
      members.forEach((f, index) => joinSquad(groupOf(f), this.snapshots.get(f), slice, index, frame));
    }
    this.squads = kept;

    // 5. Every fish: pointer reaction, step, sheet.
    for (const f of this.fish) {
      const group = groupOf(f);
      if (group.frame !== frame) swimAlone(group, f, frame);
      f.squadKey = group.squad ? group.key : null;
      // Every snapshot but the fish's own, in school order: copied again only
      // when the snapshot list changed.
      if (group.neighboursSerial !== this.snapsSerial) {
        listNeighbours(group, snaps, f);
        group.neighboursSerial = this.snapsSerial;
      }
      group.school = this;
      if (f.paper && this.camera) updatePointer(f, this.pointer, this.camera, t, this.emitBubbles);
      const reach = 2.1 + f.length;
      // Each fish keeps its near list, centred on its head every frame.
      let near = this.nearLists.get(f);
      if (!near) this.nearLists.set(f, (near = []));
      nearBall(this.solidIndex, f.head, reach, near);
      if (typeof f.update === 'function') f.update(step, t, this, near, this.metrics, this.obstacles, scene, group);
      else stepFish(f, step, t, this, near, this.metrics, this.obstacles, scene, group);
      if (f.paper) updatePaper(f, step, near);
      if (f.counters) f.counters.totalFrames += 1;
    }

    // 6. Bubbles.
    this.updateBubbles(step);
  }

  updateBubbles(dt) {
    const pool = this.bubbles;
    const t = this.time;
    const top = this.bounds.maxY + 0.15;
    const decay = Math.exp(-2.5 * dt);
    let changed = pool.dirty;
    for (let i = 0; i < BUBBLE_LIMIT; i++) {
      const b = pool.records[i];
      if (!b.active) continue;
      changed = true;
      b.age += dt;
      if (b.age >= b.life || b.position.y > top) {
        b.active = false;
        pool.mesh.setMatrixAt(i, parked);
        continue;
      }
      b.position.x += (b.velocity.x + 0.06 * Math.sin(4.2 * t + b.phase)) * dt;
      b.position.y += b.velocity.y * dt;
      b.position.z += (b.velocity.z + 0.06 * Math.cos(3.7 * t + b.phase)) * dt;
      b.velocity.x *= decay;
      b.velocity.z *= decay;
      const a = b.age / b.life;
      const s = Math.max(1e-4, b.size * smoothstep(0, 0.12, a) * (1 - smoothstep(0.5, 1, a)));
      bubbleMatrix.compose(b.position, bubbleQuat, bubbleScale.set(s, s, s));
      pool.mesh.setMatrixAt(i, bubbleMatrix);
    }
    if (changed) pool.mesh.instanceMatrix.needsUpdate = true;
    pool.dirty = false;
  }

  dispose() {
    for (const f of [...this.fish]) this.removeFish(f);
    this.bubbles.mesh.geometry.dispose();
    this.bubbles.mesh.material.dispose();
    this.group.parent?.remove(this.group);
  }
}

// ------------------------------------------------------------------ feeding pace

// Wraps the fish's step so that a fish chasing food runs its whole
// locomotion clock faster, and a fed fish a little faster; busy fish
// (cat glass, probe, escape) keep the plain clock.
export function installFeedingPace(fish) {
  if (fish.feedingPaceInstalled) return fish;
  const plain = fish.update.bind(fish);
  fish.feedingPaceInstalled = true;
  if (!Number.isFinite(fish.pace)) fish.pace = 1;
  // The step's own arguments, named: a rest list would be a new array per call.
  fish.update = function pacedUpdate(dt, time, school, near, metrics, decorObjects, scene, group) {
    if (!usable(dt)) return plain(dt, time, school, near, metrics, decorObjects, scene, group);
    const busy = !!fish.glassTarget || !!fish.probeTarget || fish.escapeTimer > 0;
    const goal = busy ? 1 : fish.feedTarget ? FEED_SPEED : fish.happy ? HAPPY_SPEED : 1;
    fish.pace += (goal - fish.pace) * (1 - Math.exp(-5 * dt));
    if (Math.abs(goal - fish.pace) < 0.001) fish.pace = goal;
    const pointer = fish.pointerTarget;
    if (fish.feedTarget) fish.pointerTarget = { curiosity: false, feeding: true, hold: false, active: true, target: fish.feedTarget };
    try {
      return plain(busy ? dt : dt * fish.pace, time, school, near, metrics, decorObjects, scene, group);
    } finally {
      fish.pointerTarget = pointer;
    }
  };
  return fish;
}

// The school as the scene sees it: feeding pace on for every fish.
export class HybridFishSystem {
  constructor(options = {}) {
    this.school = options.school ?? new SpineFishSystem(options);
  }

  get fish() {
    return this.school.fish;
  }

  get bounds() {
    return this.school.bounds;
  }

  get time() {
    return this.school.time;
  }

  get obstacles() {
    return this.school.obstacles;
  }

  addFish(speciesKey, options) {
    return this.enableSpineFeeding(this.school.addFish(speciesKey, options));
  }

  enableSpineFeeding(fish) {
    return installFeedingPace(fish);
  }

  removeFish(fish) {
    this.school.removeFish(fish);
  }

  setObstacles(items) {
    this.school.setObstacles(items);
  }

  setPointer(x, y) {
    this.school.setPointer(x, y);
  }

  clearPointer() {
    this.school.clearPointer();
  }

  triggerCStart(threat, radius) {
    return this.school.triggerCStart(threat, radius);
  }

  syncPaperCamera() {
    this.school.syncPaperCamera();
  }

  // `traffic` (other swimmers) is unused by the tank, which passes none.
  update(dt, scene, traffic = []) {
    void traffic;
    this.school.update(dt, scene);
  }

  dispose() {
    this.school.dispose();
  }
}
