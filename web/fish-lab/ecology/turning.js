// Turning towards the wanted heading: rate-limited yaw and pitch springs,
// the turn count, the bank and the new heading.
import { clamp } from '../../lib/math.js';
import { springBy, springOut, wrapAngle } from '../kinematics.js';
import { finiteVec, headingOf, TAU } from './vectors.js';

// Yaw: a rate-limited critically damped spring.
export function turnYaw(step) {
  const { fish, dt, st, P, yaw, service, glass, feeding, hide, escaping, pointerEscape, glassEscape, forced, recoveringNow, edgeOn } = step;
  const maxTurn = P.maxTurnRate ?? 2.4;
  const limit = pointerEscape
    ? 10
    : escaping || recoveringNow
      ? 3.05
      : feeding
        ? Math.max(1.75 * maxTurn, 3.25)
        : forced
          ? 2.42
          : hide
            ? 2.8
            : edgeOn
              ? Math.min(2.92, Math.max(1.38 * maxTurn, 2.55))
              : maxTurn;
  const yawRateGain = pointerEscape ? 26 : feeding ? 18 : edgeOn ? 14 : 10;
  const w = st.wanted;
  const horizW = Math.hypot(w.x, w.z);
  let err = horizW > 1e-6 ? wrapAngle(Math.atan2(-w.z, w.x) - yaw) : 0;
  if (glassEscape && fish.escapeDir.x < 0 && err < -2.55) err += TAU;
  const glassFlinch = glass && Number.isFinite(service.flinch) && service.flinch > 0 ? service.flinch : 0;
  const sprung = springBy(st.yawRate, yaw, yaw + err, yawRateGain, dt);
  st.yawRate = springOut.velocity;
  // A flinch at the glass backs off without turning.
  const delta = glassFlinch ? 0 : clamp(sprung - yaw, -limit * dt, limit * dt);
  if (glassFlinch) st.yawRate = 0;
  st.yawRate = clamp(st.yawRate, -limit, limit);
  const newYaw = wrapAngle(yaw + delta);
  fish.turnRate = delta / dt;
  step.yawError = err;
  step.glassFlinch = glassFlinch;
  step.yawDelta = delta;
  step.newYaw = newYaw;
}

// Pitch inside the floor and ceiling limits.
export function turnPitch(step) {
  const { fish, dt, st, b, L, pitch, service, feeding, pecking, frontArrival, rightArrival, glassEscape, head, recoveringNow } = step;
  const w = st.wanted;
  const downCap = feeding ? 0.82 : frontArrival ? (rightArrival ? 0.88 : 0.68) : 0.49;
  const downLimit = Math.min(downCap, Math.max(0.015, (head.y - b.minY - 0.1) / (L + 0.2)));
  const upLimit = Math.min(feeding ? 0.82 : 0.49, Math.max(0.015, (b.maxY - head.y - 0.1) / (L + 0.2)));
  const wantedClimb = Math.asin(clamp(w.y, -1, 1));
  let pitchTarget;
  if (glassEscape && finiteVec(fish.escapeDir)) pitchTarget = Math.asin(clamp(fish.escapeDir.y, -1, 1));
  else if (recoveringNow) pitchTarget = clamp(wantedClimb, -0.45, 0.45);
  else if (pecking && Number.isFinite(service.peckPitch)) pitchTarget = service.peckPitch;
  else pitchTarget = clamp(wantedClimb, -downLimit, upLimit);
  const sprungPitch = springBy(st.pitchRate, pitch, pitchTarget, glassEscape ? 23 : 11, dt);
  st.pitchRate = springOut.velocity;
  const newPitch = clamp(sprungPitch, -1.4, 1.4);
  step.newPitch = newPitch;
}

// Turn counting, bank, heading.
export function bankAndHeading(step) {
  const { fish, dt, st, P, yawDelta, newYaw, newPitch } = step;
  if (Math.abs(fish.turnRate) > 0.3) {
    st.turnTravel += Math.abs(yawDelta);
    while (st.turnTravel >= 2.55) {
      st.turnTravel -= 2.55;
      if (fish.counters) fish.counters.turns += 1;
    }
  } else st.turnTravel = 0;
  const bankTarget = clamp(fish.turnRate * (P.bankStrength ?? 0.2) * 0.55, -0.3, 0.3);
  fish.bank = springBy(st.bankRate, Number.isFinite(fish.bank) ? fish.bank : 0, bankTarget, 10, dt);
  st.bankRate = springOut.velocity;
  fish.yaw = newYaw;
  fish.pitch = newPitch;
  headingOf(newYaw, newPitch, fish.forward);
}
