// The per-fish record one cruise frame works on. Its first part is read
// only: the fish, its tank, squad and service; the steps add the rest.
import { clamp } from '../../lib/math.js';
import { fishCenter, fishHull, hash01 } from './body.js';
import { tmp } from './cruise-scratch.js';
import { navigationTarget } from './service.js';
import { createSteerState } from './steer-state.js';
import { EPS, finiteVec, TAU } from './vectors.js';

// The squad is live only with two or more members.
function squadOf(group) {
  const squad = group?.squad ?? null;
  if (!squad || group.solo) return null;
  const members = group.members ?? [];
  return members.length > 1 ? squad : null;
}

// The phase hashes the fish's ids; it is worked out again only when they change.
const phases = new WeakMap();

function fishPhase(fish) {
  const kept = phases.get(fish);
  if (kept && kept.rosterId === fish.rosterId && kept.id === fish.id) return kept.phase;
  const phase = TAU * hash01(`${fish.rosterId ?? ''}:${fish.id ?? ''}`, 9);
  phases.set(fish, { rosterId: fish.rosterId, id: fish.id, phase });
  return phase;
}

// One step record per fish, rewritten every frame: a frame makes no new one.
const records = new WeakMap();

// What the steps hand on to the later ones, in their order, set to where
// each frame starts.
function handOnFresh(step) {
  step.lane = 0;
  step.rx = 0;
  step.rz = 0;
  step.key = '';
  step.home = 0;
  step.desired = null;
  step.sep = null;
  step.pass = null;
  step.align = null;
  step.emergency = null;
  step.emergencyDist = Infinity;
  step.emergencySpacing = 1;
  step.neighbourCap = Infinity;
  step.passWeight = 0;
  step.neighbours = null;
  step.ownVel = null;
  step.slotPace = null;
  step.pilotSpeed = 0;
  step.formation = null;
  step.serviceDist = Infinity;
  step.sideways = null;
  step.glassHeading = null;
  step.broadSide = false;
  step.skipPane = null;
  step.wanted = null;
  step.settledFront = false;
  step.recoveringNow = false;
  step.edgeOn = false;
  step.yawError = 0;
  step.glassFlinch = 0;
  step.yawDelta = 0;
  step.newYaw = 0;
  step.newPitch = 0;
  step.bursting = false;
  step.pulse = 0;
  step.escapeSpeed = 0;
  step.targetSpeed = 0;
  step.speed = 0;
  return step;
}

// Every field of the step record, the hand-ons last, so the record keeps
// one shape.
function blankStep() {
  return handOnFresh({
    fish: null,
    dt: 0,
    t: 0,
    group: null,
    list: null,
    metrics: null,
    st: null,
    b: null,
    P: null,
    L: 0,
    hull: null,
    sheet: false,
    rng: null,
    width: 0,
    height: 0,
    depth: 0,
    midX: 0,
    narrowSpan: 0,
    narrow: 0,
    phase: 0,
    forward: null,
    yaw: 0,
    pitch: 0,
    pos: null,
    head: null,
    squad: null,
    members: null,
    index: 0,
    pilot: null,
    follower: false,
    solo: false,
    service: null,
    glass: false,
    feeding: false,
    curious: false,
    holding: false,
    pecking: false,
    hide: false,
    settled: false,
    frontArrival: false,
    rightArrival: false,
    escaping: false,
    pointerEscape: false,
    glassEscape: false,
    forced: false,
    target: null,
    decorService: false,
    orbitService: false,
  });
}

// The step record of one fish's frame: everything the steps read, and what
// each step hands on to the later ones. The record is the fish's own and is
// valid until its next frame.
export function beginCruise(fish, dt, time, group, boxes, metrics) {
  const st = fish.steer ?? (fish.steer = createSteerState());
  const b = fish.bounds;
  const P = fish.preset ?? {};
  const L = fish.length;
  const hull = fishHull(fish);
  const sheet = !!fish.hasCamera;
  const rng = typeof fish.rng === 'function' ? fish.rng : Math.random;
  const list = boxes ?? [];
  const t = Number.isFinite(time) ? time : 0;
  const width = b.maxX - b.minX;
  const height = b.maxY - b.minY;
  const depth = b.maxZ - b.minZ;
  const midX = (b.minX + b.maxX) / 2;
  const narrowSpan = Math.min(width, depth);
  const narrow = clamp((narrowSpan - 3.6) / 3.2, 0, 1);
  const phase = fishPhase(fish);

  tmp.prevForward.copy(fish.forward);
  if (!finiteVec(tmp.prevForward) || tmp.prevForward.lengthSq() < EPS) tmp.prevForward.set(fish.cruiseSign || 1, 0, 0);
  else tmp.prevForward.normalize();
  const forward = tmp.prevForward;
  if (!(st.wanted.lengthSq() > EPS) || !finiteVec(st.wanted)) st.wanted.copy(forward);
  // Yaw and pitch follow the heading, which the fish step may have bent.
  const yaw = Math.hypot(forward.x, forward.z) > 1e-6 ? Math.atan2(-forward.z, forward.x) : Number.isFinite(fish.yaw) ? fish.yaw : 0;
  const pitch = Math.asin(clamp(forward.y, -1, 1));

  const squad = squadOf(group);
  const members = squad ? group.members : [];
  const index = squad ? (group.index ?? members.indexOf(fish)) : 0;
  const pilot = squad ? members[0] : null;
  const follower = !!squad && index > 0 && pilot && pilot !== fish;
  const solo = !squad;

  const service = fish.navTarget !== undefined ? fish.navTarget : navigationTarget(fish);
  const glass = !!service && (service === fish.glassTarget || service.kind === 'GLASS');
  const feeding = !!service?.feeding;
  const curious = !!service?.curiosity && !feeding;
  const holding = !!service?.hold;
  const pecking = !!service && !!service.stationary && !holding && service.active !== false && !curious && !feeding;
  const hide = service?.kind === 'HIDE' || fish.decorTask?.kind === 'HIDE';
  const settled = !!service && service.active !== false && !!service.stationary;
  const frontArrival = glass && !!service.frontApproach;
  const rightArrival = glass && !!service.rightApproach;
  const escaping = fish.escapeTimer > 0;
  const pointerEscape = escaping && !!fish.pointerEscape;
  const glassEscape = escaping && !!fish.glassFlee;
  const forced = (fish.forcedTurn?.timer ?? 0) > 0;
  const target = service?.target && finiteVec(service.target) ? service.target : null;
  const decorService = !!service && !glass && !feeding && !curious && !!service.kind && service.kind !== 'PROBE';
  const orbitService = decorService && (service.kind === 'ORBIT' || service.kind === 'ORBIT_DECOR');

  const pos = tmp.pos.copy(fishCenter(fish));
  const head = fish.head;
  let step = records.get(fish);
  if (!step) records.set(fish, (step = blankStep()));
  // The frame, the fish and its tank.
  step.fish = fish;
  step.dt = dt;
  step.t = t;
  step.group = group;
  step.list = list;
  step.metrics = metrics;
  step.st = st;
  step.b = b;
  step.P = P;
  step.L = L;
  step.hull = hull;
  step.sheet = sheet;
  step.rng = rng;
  step.width = width;
  step.height = height;
  step.depth = depth;
  step.midX = midX;
  step.narrowSpan = narrowSpan;
  step.narrow = narrow;
  step.phase = phase;
  // Where it heads and where it is at the start of the frame.
  step.forward = forward;
  step.yaw = yaw;
  step.pitch = pitch;
  step.pos = pos;
  step.head = head;
  // Its squad.
  step.squad = squad;
  step.members = members;
  step.index = index;
  step.pilot = pilot;
  step.follower = follower;
  step.solo = solo;
  // Its service and the states that bend its course.
  step.service = service;
  step.glass = glass;
  step.feeding = feeding;
  step.curious = curious;
  step.holding = holding;
  step.pecking = pecking;
  step.hide = hide;
  step.settled = settled;
  step.frontArrival = frontArrival;
  step.rightArrival = rightArrival;
  step.escaping = escaping;
  step.pointerEscape = pointerEscape;
  step.glassEscape = glassEscape;
  step.forced = forced;
  step.target = target;
  step.decorService = decorService;
  step.orbitService = orbitService;
  // Handed on by the steps, in their order.
  handOnFresh(step);
  return step;
}
