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

function fishPhase(fish) {
  return TAU * hash01(`${fish.rosterId ?? ''}:${fish.id ?? ''}`, 9);
}

// The step record of one fish's frame: everything the steps read, and what
// each step hands on to the later ones.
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
  return {
    // The frame, the fish and its tank.
    fish,
    dt,
    t,
    group,
    list,
    metrics,
    st,
    b,
    P,
    L,
    hull,
    sheet,
    rng,
    width,
    height,
    depth,
    midX,
    narrowSpan,
    narrow,
    phase,
    // Where it heads and where it is at the start of the frame.
    forward,
    yaw,
    pitch,
    pos,
    head,
    // Its squad.
    squad,
    members,
    index,
    pilot,
    follower,
    solo,
    // Its service and the states that bend its course.
    service,
    glass,
    feeding,
    curious,
    holding,
    pecking,
    hide,
    settled,
    frontArrival,
    rightArrival,
    escaping,
    pointerEscape,
    glassEscape,
    forced,
    target,
    decorService,
    orbitService,
    // Handed on by the steps, in their order.
    lane: 0,
    rx: 0,
    rz: 0,
    key: '',
    home: 0,
    desired: null,
    sep: null,
    pass: null,
    align: null,
    emergency: null,
    emergencyDist: Infinity,
    emergencySpacing: 1,
    neighbourCap: Infinity,
    passWeight: 0,
    neighbours: null,
    ownVel: null,
    slotPace: null,
    pilotSpeed: 0,
    formation: null,
    serviceDist: Infinity,
    sideways: null,
    glassHeading: null,
    broadSide: false,
    skipPane: null,
    wanted: null,
    settledFront: false,
    recoveringNow: false,
    edgeOn: false,
    yawError: 0,
    glassFlinch: 0,
    yawDelta: 0,
    newYaw: 0,
    newPitch: 0,
    bursting: false,
    pulse: 0,
    escapeSpeed: 0,
    targetSpeed: 0,
    speed: 0,
  };
}
