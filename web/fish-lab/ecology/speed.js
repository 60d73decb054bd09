// Speed and propulsion: the target speed for the gait and the service,
// the speed spring, the thrust and the tail beat.
import { clamp, lerp } from '../../lib/math.js';
import { arriveSpeed, smooth01, springBy, springOut } from '../kinematics.js';
import { TAU } from './vectors.js';

// The speed the fish wants: the gait's power, capped by arrival, neighbours
// and slot, then the rules of the sheet, the services and the states.
export function speedTarget(step) {
  const {
    fish,
    P,
    sheet,
    squad,
    follower,
    solo,
    service,
    glass,
    feeding,
    curious,
    holding,
    pecking,
    hide,
    frontArrival,
    rightArrival,
    escaping,
    pointerEscape,
    forced,
    target,
    decorService,
    pos,
    neighbourCap,
    slotPace,
    pilotSpeed,
    serviceDist,
    glassHeading,
    yawError,
    pulse,
  } = step;
  const escapeSpeed = P.escapeSpeed ?? 3;
  const pace = squad ? 1.16 : 1;
  const arrival = solo && service && Number.isFinite(serviceDist) ? Math.max(0.16, arriveSpeed(serviceDist - 0.045, 1.55)) : Infinity;
  const powered = (P.cruiseSpeed ?? 1) * pace * (0.095 + 2.9 * pulse + (escaping ? 2.3 : 0));
  const cap = Math.min((P.burstSpeed ?? 2) * pace, arrival, neighbourCap, slotPace !== null ? slotPace + 0.35 : Infinity);
  const equilibrium = (-0.53 + Math.sqrt(0.53 * 0.53 + 4 * 0.47 * powered)) / (2 * 0.47);
  let targetSpeed = clamp(Math.min(equilibrium, cap), sheet ? 0.3 : 0, escapeSpeed);
  if (follower && slotPace !== null) targetSpeed = clamp(slotPace * (0.72 + 0.56 * pulse), 0.1, escapeSpeed);
  if (sheet) {
    const beat = squad?.beat;
    if (fish.schooling && beat && !escaping) {
      const progress = beat.active && beat.duration > 0 ? clamp(1 - beat.left / beat.duration, 0, 1) : 0;
      const rel = slotPace !== null ? clamp((slotPace - pilotSpeed) * 0.53, -0.22, 0.42) : 0;
      targetSpeed = 0.72 + 0.42 * Math.sin(Math.PI * progress) ** 0.85 + rel;
    }
    if (pointerEscape) {
      targetSpeed = escapeSpeed;
      if (fish.glassFlee) targetSpeed = lerp(0.025, escapeSpeed, smooth01((fish.forward.dot(fish.escapeDir) - 0.5) / 0.4));
    } else if (feeding && Number.isFinite(serviceDist)) {
      targetSpeed = clamp(0.62 + 0.85 * serviceDist, 0.55, 1.85) * clamp(1 - Math.abs(yawError) / 1.55, 0.26, 1);
    } else if (curious && Number.isFinite(serviceDist)) {
      targetSpeed = holding ? 0.025 : clamp(2 * serviceDist, 0.27, 1.5);
    }
  }
  if (forced) targetSpeed = Math.max(targetSpeed, 0.68);
  if (fish.state === 'HOVER') targetSpeed = 0.041;
  if (pecking) targetSpeed = Math.max(0.047, service.peckSpeed ?? 0);
  if (fish.archetype === 'hover_grace' && decorService && !pecking && service.active === false) targetSpeed = Math.max(targetSpeed, 0.38);
  if (glass && !pecking && Number.isFinite(serviceDist)) {
    const approach = Number.isFinite(service.approachSpeed) ? service.approachSpeed : 1.06;
    if (holding) targetSpeed = 0.025;
    else {
      const wallCap = rightArrival && glassHeading ? clamp(((target.x - pos.x) * glassHeading.x + 0.43) * 4, 0.36, approach || 2.15) : Infinity;
      const alignment = frontArrival ? lerp(0.28, 1, smooth01(1 - Math.abs(yawError) / 1.65)) : 1;
      targetSpeed = clamp(serviceDist * (frontArrival ? 2.2 : 1.6), 0.19, Math.max(0.19, Math.min(wallCap, approach * alignment)));
    }
  }
  if (hide) targetSpeed = Math.max(targetSpeed, 1.24);
  step.escapeSpeed = escapeSpeed;
  step.targetSpeed = targetSpeed;
}

// Speed: gentle to speed up, ready to brake.
export function swimSpeed(step) {
  const { fish, dt, st, sheet, feeding, frontArrival, escaping, escapeSpeed, targetSpeed } = step;
  const speed = Number.isFinite(fish.speed) ? fish.speed : 0;
  const braking = targetSpeed < speed;
  const speedRate = !sheet ? 13 : escaping ? 10 : feeding ? 6.5 : braking && frontArrival ? 7 : braking && !fish.schooling ? 4.5 : 2.4;
  const sprungSpeed = springBy(st.speedRate, speed, targetSpeed, speedRate, dt);
  st.speedRate = springOut.velocity;
  fish.speed = clamp(sprungSpeed, 0, Math.max(escapeSpeed, targetSpeed));
  step.speed = speed;
}

// Thrust and the tail beat.
export function thrustAndTail(step) {
  const { fish, dt, st, P, service, pecking, escaping, glassFlinch, bursting, pulse } = step;
  const thrustTarget = escaping
    ? 1.46
    : glassFlinch
      ? 0.18 + 1.05 * glassFlinch
      : bursting
        ? 0.48 + 1.4 * pulse
        : fish.state === 'HOVER'
          ? 0.23
          : pecking
            ? 0.17 + 0.16 * (service.bob ?? 0)
            : 0.14;
  fish.thrust = springBy(st.thrustRate, Number.isFinite(fish.thrust) ? fish.thrust : 0, thrustTarget, 22, dt);
  st.thrustRate = springOut.velocity;
  const omegaTarget = (P.baseTailFreq ?? 5) * 0.87 + fish.thrust * (P.thrustFreqGain ?? 5) + 3.55 * pulse;
  st.omega = springBy(st.omegaRate, Number.isFinite(st.omega) ? st.omega : 3, omegaTarget, 24, dt);
  st.omegaRate = springOut.velocity;
  const tail = (Number.isFinite(fish.tailPhase) ? fish.tailPhase : 0) + st.omega * dt;
  fish.tailPhase = ((tail % TAU) + TAU) % TAU;
}
