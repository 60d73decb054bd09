// Steering of one fish (where it wants to go and how fast), the exact pose
// test that keeps the visible body out of the glass and the decor, and the
// placement search for new fish. The parts live in ecology/; this module
// puts them together and is what the other fish modules import.
//
// Exports
//   createSteerState()                     the motion state kept as fish.steer
//   hash01(value, salt)                    stable [0, 1) hash of a text
//   fishCenter, spacing, fishHull, waveEnvelope, ribbonPose, RIBBON_ROWS
//   freeDistance(bounds, boxes, p, d, horizon, pad, skipPane)
//   poseIsSafe(fish, boxes, margin = true)
//   placeFish(fish, neighbours, boxes), PLACE_SPIRAL, PLACE_SEARCH, PLACE_POSE_ONLY
//   solidBoxes(obstacles)
//   updateCruise(fish, dt, time, group, boxes, metrics)
//   ESCAPE_DURATION, escapeDuration(fish), startEscape(fish, threat, emitter)
//   navigationTarget(fish)                 the service the fish follows this frame
//
// updateCruise reads its neighbours from group.neighbours (the school's
// snapshots) and its navigation service from fish.navTarget.
import {
  addSeparation,
  broadSideCourse,
  glassCourse,
  hoverCourse,
  limitClimb,
  overrideCourse,
  serviceCourse,
  startCourse,
  wanderAndHome,
} from './ecology/course.js';
import { cruiseLoop, followLoop } from './ecology/cruise-loop.js';
import { beginCruise } from './ecology/cruise-step.js';
import { advanceGait } from './ecology/gait.js';
import { finishCruise } from './ecology/locomotion.js';
import { magnetSeparation, neighbourForces, smoothNeighbourForces } from './ecology/neighbours.js';
import { recoveryHeading } from './ecology/recovery.js';
import { speedTarget, swimSpeed, thrustAndTail } from './ecology/speed.js';
import { squadCourse } from './ecology/squad-course.js';
import { bankAndHeading, turnPitch, turnYaw } from './ecology/turning.js';
import { usable } from './ecology/vectors.js';
import { wallAndDecorFields } from './ecology/wall-fields.js';
import { broadSideSnap, settleOrFollow, smoothWanted, verticalRoom } from './ecology/wanted-heading.js';

export { fishCenter, fishHull, hash01, ribbonPose, RIBBON_ROWS, spacing, waveEnvelope } from './ecology/body.js';
export { freeDistance, poseIsSafe } from './ecology/clearance.js';
export { ESCAPE_DURATION, escapeDuration, startEscape } from './ecology/escape.js';
export { placeFish, PLACE_POSE_ONLY, PLACE_SEARCH, PLACE_SPIRAL, solidBoxes } from './ecology/placement.js';
export { navigationTarget } from './ecology/service.js';
export { createSteerState } from './ecology/steer-state.js';

// The steps of one frame, in order. Each reads the fish's step record and
// adds what it works out for the steps after it; the order is part of the
// result (the steps share scratch vectors and draw from the fish's generator).
// Called one by one rather than from a list, so that each call site sees a
// single function and can be compiled into its caller.
function cruiseSteps(step) {
  // Where the fish would go: its loop, neighbours, squad and service.
  cruiseLoop(step);
  startCourse(step);
  neighbourForces(step);
  smoothNeighbourForces(step);
  followLoop(step);
  squadCourse(step);
  serviceCourse(step);
  wanderAndHome(step);
  hoverCourse(step);
  glassCourse(step);
  overrideCourse(step);
  addSeparation(step);
  broadSideCourse(step);
  limitClimb(step);
  magnetSeparation(step);
  // Round the glass and the decor, then the overrides and limits.
  wallAndDecorFields(step);
  settleOrFollow(step);
  recoveryHeading(step);
  verticalRoom(step);
  broadSideSnap(step);
  smoothWanted(step);
  // Turning, the gait and the speed.
  turnYaw(step);
  turnPitch(step);
  bankAndHeading(step);
  advanceGait(step);
  speedTarget(step);
  swimSpeed(step);
  thrustAndTail(step);
  finishCruise(step);
}

// One frame of steering. Leaves everything untouched for an unusable dt.
export function updateCruise(fish, dt, time, group, boxes, metrics) {
  if (!usable(dt)) return;
  const step = beginCruise(fish, dt, time, group, boxes, metrics);
  cruiseSteps(step);
}
