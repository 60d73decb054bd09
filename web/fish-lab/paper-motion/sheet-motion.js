// The sheet's animation in one frame: the tail beat, the pitch and the
// columns, then the fit.
import { clamp } from '../../lib/math.js';
import { damp, smoothstep, springBy, springOut } from '../kinematics.js';
import { escapeDuration } from '../ecology.js';
import { PAPER_COLUMNS } from '../fish-vertex.js';
import { LAST, TAU, usable, finiteVec, escaping, roleOf, pulse } from './common.js';
import { fitPaper } from './fit.js';

const MAX_PITCH = (12 * Math.PI) / 180;
const PITCH_SPEED = (30 * Math.PI) / 180;

// The sheet's animation after the step: beat, stroke, tail spring, pitch,
// bends and the 49 columns; then the fit.
export function updatePaper(fish, dt, solidBoxes) {
  const pose = fish.paper;
  if (!pose || !usable(dt)) return;
  const role = roleOf(fish);
  const L = fish.length;
  const fleeing = escaping(fish);
  const v = fish.velocity;
  const committed = finiteVec(v) ? v.length() : pose.committedSpeed;
  pose.committedSpeed = committed;
  const acceleration = (committed - pose.previousSpeed) / dt;
  pose.previousSpeed = committed;
  pose.smoothSpeed = damp(pose.smoothSpeed, committed, fleeing ? 6 : 1.6, dt);

  // By index: a destructuring goes through the array's iterator.
  const lo = role.beatHz[0];
  const hi = role.beatHz[1];
  const beat = fleeing ? hi * 1.35 : clamp(((role.beatFactor * pose.smoothSpeed) / L) * pose.variation, lo, hi);
  pose.frequency = damp(pose.frequency, beat, fleeing ? 6 : 1.5, dt);
  pose.phase = (pose.phase + TAU * pose.frequency * dt) % TAU;

  pose.kick = Math.max(0, pose.kick - dt);
  pose.glideAge = fish.state === 'COAST' || fish.state === 'HOVER' ? pose.glideAge + dt : 0;

  let stroke;
  if (fleeing) stroke = 0.13;
  else if (fish.state === 'HOVER') stroke = 0.92 * role.strokeBase;
  else {
    const thrust = Number.isFinite(fish.thrust) ? fish.thrust : 0;
    const effort = clamp(0.045 * Math.max(0, acceleration) + 0.46 * Math.max(0, thrust - 0.15), 0, 1);
    stroke = role.strokeBase + role.strokeGain * clamp(pose.smoothSpeed / (role.referenceSpeed * L), 0, 1) + (pose.kick > 0 ? 0.014 : 0) + 0.014 * effort;
  }
  pose.stroke = damp(pose.stroke, stroke, fleeing ? 8 : 2.4, dt);

  const waveNumber = fish.preset?.waveNumber ?? 7.55;
  const drive = pose.stroke * Math.sin(pose.phase - waveNumber);
  pose.spring = springBy(pose.springVelocity, pose.spring, drive, 19, dt);
  pose.springVelocity = springOut.velocity;
  const lag = pose.spring - drive;
  pose.tailEnvelope = pose.stroke + 0.44 * Math.abs(lag);

  if (finiteVec(v)) {
    const climb = clamp(Math.atan2(v.y, Math.max(0.15, Math.hypot(v.x, v.z))), -MAX_PITCH, MAX_PITCH);
    const eased = damp(pose.pitch, climb, 3, dt);
    const step = PITCH_SPEED * dt;
    pose.pitch = clamp(eased, pose.pitch - step, pose.pitch + step);
  }

  const e = fleeing ? 1 - fish.escapeTimer / escapeDuration(fish) : 1;
  const a = pose.turnTime >= 0 ? pose.turnTime / pose.turnDuration : -1;
  pose.headBend = Math.max(0.33 * pulse(a / 0.73), pulse((e + 0.14) / 0.64));
  pose.tailBend = Math.max(0.33 * pulse((a - 0.1 / pose.turnDuration) / 0.7), pulse((e - 0.06) / 0.75));
  const sign = fleeing ? (fish.escapeSide < 0 ? -1 : 1) : pose.bendSign;
  writeColumns(pose, L, waveNumber, lag, sign);

  fitPaper(fish, solidBoxes, dt);
}

// What each column's shape takes from its place along the body alone.
const COLUMN_U = Float64Array.from({ length: PAPER_COLUMNS }, (_, j) => j / LAST);
const COLUMN_TAIL = COLUMN_U.map((u) => clamp((u - 0.6) / 0.4, 0, 1));
const COLUMN_FIN = COLUMN_U.map((u) => smoothstep(0.75, 1, u));

function writeColumns(pose, L, waveNumber, lag, sign) {
  const cols = pose.columns;
  for (let j = 0; j < PAPER_COLUMNS; j++) {
    const u = COLUMN_U[j];
    const w = pose.phase - waveNumber * u;
    const tail = COLUMN_TAIL[j];
    const fin = COLUMN_FIN[j];
    // The front columns have no tail swing (0 times a finite cosine): no cosine to take.
    const swing = tail === 0 && w - w === 0 ? 0 : 0.1 * tail * (0.5 + 0.5 * Math.cos(w));
    cols[2 * j] = L * (0.5 - u + swing);
    cols[2 * j + 1] =
      L *
      (pose.stroke * (0.02 + 0.98 * u * u) * Math.sin(w) + sign * (0.28 * pose.headBend * 4 * u * (1 - u) - 0.15 * pose.tailBend * u * u) + 0.44 * fin * lag);
  }
}
