// The desired course, built up from the service, the wander, the hover, the
// cat glass and the overrides, then limited in climb and made a unit vector.
import { clamp, lerp } from '../../lib/math.js';
import { damp } from '../kinematics.js';
import { tmp } from './cruise-scratch.js';
import { clampLength, EPS, finiteVec, normalizeOr, signOr, Y_AXIS } from './vectors.js';

// The course starts from the current heading, at a third of its weight.
export function startCourse(step) {
  const { forward } = step;
  const desired = tmp.desired.copy(forward).multiplyScalar(0.34);
  step.desired = desired;
}

// Solo fish with a service head for its target.
export function serviceCourse(step) {
  const { metrics, forward, solo, service, glass, feeding, curious, holding, pecking, hide, target, decorService, pos, head, desired } = step;
  let serviceDist = Infinity;
  if (solo && service && target && !glass) {
    if ((curious || feeding) && !holding) {
      desired.subVectors(target, feeding ? head : pos);
    } else {
      desired.subVectors(target, pos);
      const heading = service.heading && finiteVec(service.heading) ? service.heading : null;
      if (heading) {
        if (pecking) {
          normalizeOr(desired, forward).lerp(heading, 0.31);
        } else if (hide) desired.addScaledVector(heading, 0.26);
        else if (desired.lengthSq() < 0.12) desired.addScaledVector(heading, 0.32);
      }
    }
    serviceDist = tmp.c.subVectors(target, feeding ? head : pos).length();
    if (decorService && metrics) metrics.steers = (metrics.steers ?? 0) + 1;
  }
  step.serviceDist = serviceDist;
}

// Wander and the pull to the home height.
export function wanderAndHome(step) {
  const { dt, t, st, phase, yaw, squad, solo, service, feeding, pos, home, desired } = step;
  st.wander = damp(st.wander, Math.sin(0.91 * t + phase) + 0.32 * Math.sin(1.67 * t + phase), 2, dt);
  const sideways = tmp.side.set(Math.sin(yaw), 0, Math.cos(yaw));
  desired.addScaledVector(sideways, st.wander * (feeding ? 0.025 : squad ? 0.12 : 0.18));
  if (solo && !service) desired.y += (home - pos.y) * 1.92 + 0.027 * Math.sin(2.1 * t + phase);
  step.sideways = sideways;
}

// Hovering faces along x.
export function hoverCourse(step) {
  const { fish, t, phase, forward, service, orbitService, desired } = step;
  if (fish.state === 'HOVER' && (!service || orbitService)) {
    desired.set(signOr(forward.x, fish.cruiseSign || 1), 0.045 * Math.sin(2.2 * t + phase), 0.18 * forward.z);
  }
}

// The cat glass.
export function glassCourse(step) {
  const { service, glass, holding, pecking, rightArrival, target, pos, desired } = step;
  const glassHeading = glass && service.heading && finiteVec(service.heading) ? service.heading : null;
  if (glass && target) {
    desired.subVectors(target, pos);
    step.serviceDist = desired.length();
    if ((holding || pecking) && glassHeading) desired.copy(glassHeading);
    else if (rightArrival && glassHeading) {
      const cross = (target.x - pos.x) * glassHeading.x;
      desired.x -= clamp((cross - 0.19) * 0.85, 0, 0.95) * glassHeading.x;
      if (cross < 0.32) desired.addScaledVector(glassHeading, 0.18);
    }
    if (Number.isFinite(service.wag) && service.wag !== 0) desired.applyAxisAngle(Y_AXIS, service.wag);
  }
  step.glassHeading = glassHeading;
}

// Flinch, escape, forced turn.
export function overrideCourse(step) {
  const { fish, escaping, forced, desired } = step;
  if (finiteVec(fish.flinch)) desired.addScaledVector(fish.flinch, 0.18);
  if (escaping && finiteVec(fish.escapeDir) && fish.escapeDir.lengthSq() > EPS) desired.copy(fish.escapeDir);
  if (forced && finiteVec(fish.forcedTurn.dir) && fish.forcedTurn.dir.lengthSq() > EPS) desired.copy(fish.forcedTurn.dir);
}

// Separation and the pass vector.
export function addSeparation(step) {
  const { st, squad, glass, feeding, pecking, escaping, forced, desired } = step;
  const sepGain = glass ? 0.12 : pecking ? 0.24 : feeding ? 0.32 : 1;
  desired.addScaledVector(clampLength(tmp.a.copy(st.separation), squad ? 0.85 : 1.55), sepGain);
  if (!glass && !pecking && !feeding && !escaping && !forced) desired.add(clampLength(tmp.a.copy(st.pass), 1.45));
}

// Broad side to the viewer.
export function broadSideCourse(step) {
  const { st, glass, curious, pecking, hide, escaping, forced, desired } = step;
  const broadSide = !hide && !curious && !glass && !forced && !escaping && !pecking;
  if (broadSide) desired.z *= lerp(0.38, 1, st.passActivity);
  step.broadSide = broadSide;
}

// Climb limit, then a unit direction.
export function limitClimb(step) {
  const { forward, feeding, frontArrival, rightArrival, desired } = step;
  const horiz = Math.hypot(desired.x, desired.z);
  const climb = horiz * (feeding ? 1.35 : frontArrival ? (rightArrival ? 1.55 : 0.82) : 0.52);
  desired.y = clamp(desired.y, -climb, climb);
  normalizeOr(desired, forward);
}
