// Fitting the sheet inside the tank and clear of the decor.
import * as THREE from 'three';
import { clamp } from '../../lib/math.js';
import { basisFor, tmpV, orient } from './camera-basis.js';
import { usable, finiteVec, nodeOf } from './common.js';
import { trial, clampedNode, recentre, writeUniforms } from './recentre.js';
import { paperSafety } from './safety.js';
import { sheetBox } from './sheet-points.js';

const SHRINK_LADDER = Object.freeze([0.91, 0.8, 0.66, 0.52, 0.38, 0.24, 0.13, 0.065, 0.025]);

// Shift that brings `box` inside the bounds along one axis; `slack` is how far
// it may poke out before anything moves.
function axisShift(lo, hi, min, max, slack) {
  const under = min - slack - lo;
  const over = hi - (max + slack);
  if (under > 0 && over > 0) return (min + max) / 2 - (lo + hi) / 2;
  if (under > 0) return min - lo;
  if (over > 0) return max - hi;
  return 0;
}

function boundsShift(box, b, slack, out) {
  return out.set(
    axisShift(box.min.x, box.max.x, b.minX, b.maxX, slack),
    axisShift(box.min.y, box.max.y, b.minY, b.maxY, slack),
    axisShift(box.min.z, box.max.z, b.minZ, b.maxZ, slack),
  );
}

const base = new THREE.Vector3();

const residual = new THREE.Vector3();
const need = new THREE.Vector3();
const fitBox = new THREE.Box3();

// Places, sizes and orients the sheet for this frame, keeping it inside the
// tank and out of the decor, then eases what is shown and sets the uniforms.
export function fitPaper(fish, solidBoxes, dt = 1 / 60, basis = null) {
  const pose = fish.paper;
  if (!pose || !finiteVec(nodeOf(fish, 4))) return;
  const eye = basisFor(pose, basis);
  if (!eye) return;
  const step = usable(dt) ? dt : 0;
  if (pose.direction === 0) pose.direction = 1;

  clampedNode(fish, 4, base);
  orient(pose, base, eye);
  const depth = tmpV.subVectors(base, eye.eye).dot(eye.forward);
  const nominal = clamp(1.03 - (depth - 10) * 0.012, 0.86, 1.07);

  const b = fish.bounds;
  // Where fitBox was last measured (at nominal size, the sheet faced from there).
  let measured = null;
  if (b) {
    boundsShift(sheetBox(fish, pose, base, nominal, 1, fitBox), b, 0.004, need);
    measured = base;
    if (need.lengthSq() > 0) {
      // The shifted sheet faces the eye at a slightly different angle; settle that too.
      orient(pose, trial.copy(base).add(need), eye);
      need.add(boundsShift(sheetBox(fish, pose, trial, nominal, 1, fitBox), b, 0.004, residual));
      measured = trial;
    }
    if (!pose.fitted) pose.nudge.copy(need);
    else pose.nudge.lerp(need, 1 - Math.exp(-12 * step));
  }
  const center = pose.center.copy(base).add(pose.nudge);
  orient(pose, center, eye);
  let scale = nominal;

  // Mostly the sheet stays where it was measured: its box is known.
  const known = measured && measured.equals(center) ? fitBox : null;
  const touching = (paperSafety(fish, solidBoxes, center, scale, known) & 1) !== 0;
  if (touching) {
    pose.contactFits += 1;
    for (const f of SHRINK_LADDER) {
      scale = f * nominal;
      if (!(paperSafety(fish, solidBoxes, center, scale) & 1)) break;
    }
    if (scale < 0.65 * nominal) {
      // A much smaller sheet reads worse than one shifted along the body.
      if (recentre(fish, pose, solidBoxes, nominal, eye)) scale = pose.scale;
      else {
        center.copy(base).add(pose.nudge);
        orient(pose, center, eye);
      }
    }
  }

  if (b) {
    // Neither moved nor shrunk since it was measured, the sheet that needs no
    // shift with every column needs none with every other one (the same
    // points, fewer of them): its box need not be taken.
    const slack = 0.03 * fish.length;
    if (!(known && !touching && boundsShift(fitBox, b, slack, need).lengthSq() === 0))
      boundsShift(sheetBox(fish, pose, center, scale, 2, fitBox), b, slack, need);
    if (need.lengthSq() > 0) {
      trial.copy(center).add(need);
      if (!(paperSafety(fish, solidBoxes, trial, scale) & 1)) {
        center.copy(trial);
        pose.nudge.add(need);
        orient(pose, center, eye);
      }
    }
  }
  pose.scale = scale;

  if (!pose.fitted) {
    pose.shownScale = scale;
    pose.shownCenter.copy(center);
    pose.fitted = true;
  } else {
    pose.shownScale = scale < pose.shownScale ? Math.max(scale, pose.shownScale - 1.6 * step) : Math.min(scale, pose.shownScale + 0.65 * step);
    pose.shownCenter.lerp(center, 1 - Math.exp(-14 * step));
  }
  writeUniforms(fish, pose);
}
