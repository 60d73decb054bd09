// The cruising loop: a fish outside a squad circles the tank in its lane, at
// its home height inside its zone band.
import { clamp, lerp } from '../../lib/math.js';
import { ZONES } from '../fish-presets.js';
import { hash01 } from './body.js';
import { tmp } from './cruise-scratch.js';

// The fish's zone band: its [start, end) fractions of the tank's height.
function zoneOf(fish) {
  return ZONES[fish.zone] ?? ZONES.mid;
}

// The key of a fish outside a squad, kept while its roster id and id stay
// the same (one string a frame less).
const soloKeys = new WeakMap();

function soloKey(fish) {
  const kept = soloKeys.get(fish);
  if (kept && kept.rosterId === fish.rosterId && kept.id === fish.id) return kept.key;
  const key = `solo:${fish.rosterId ?? ''}:${fish.id ?? ''}`;
  soloKeys.set(fish, { rosterId: fish.rosterId, id: fish.id, key });
  return key;
}

// hash01(key, 4), kept per fish while its key stays the same.
const keyHashes = new WeakMap();

function keyHash(fish, key) {
  const kept = keyHashes.get(fish);
  if (kept && kept.key === key) return kept.value;
  const value = hash01(key, 4);
  keyHashes.set(fish, { key, value });
  return value;
}

// The zone band, the lane and the cruising loop around the tank.
export function cruiseLoop(step) {
  const { fish, group, st, b, L, hull, width, depth } = step;
  const z = zoneOf(fish);
  const h = b.maxY - b.minY;
  const lo = b.minY + z[0] * h;
  const hi = b.minY + z[1] * h;
  const zMargin = Math.min(0.32 * depth, Math.max(0.62, 0.52 * L));
  const laneRaw = Number.isFinite(group?.lane) ? group.lane : Number.isFinite(fish.preferredDepth) ? fish.preferredDepth : (b.minZ + b.maxZ) / 2;
  const lane = b.minZ + zMargin <= b.maxZ - zMargin ? clamp(laneRaw, b.minZ + zMargin, b.maxZ - zMargin) : (b.minZ + b.maxZ) / 2;
  const rx = Math.max(0.65, width / 2 - 0.62 * L - 0.38);
  const rz = Math.max(0.18, Math.min(0.14 * depth, lane - b.minZ - 0.42, b.maxZ - lane - 0.42));
  const key = group?.key ?? soloKey(fish);
  const homeFrac = fish.archetype === 'hover_grace' ? 0.39 + 0.14 * keyHash(fish, key) : 0.45 + 0.18 * keyHash(fish, key);
  const keepOff = hull.vertical + 0.22 * L + 0.1;
  let home = lerp(lo, hi, homeFrac);
  if (b.minY + keepOff <= b.maxY - keepOff) home = clamp(home, b.minY + keepOff, b.maxY - keepOff);
  else home = (b.minY + b.maxY) / 2;
  st.homeY = home;
  step.lane = lane;
  step.rx = rx;
  step.rz = rz;
  step.key = key;
  step.home = home;
}

// The loop's point at angle a.
function loopPoint(step, a, out) {
  const { midX, rx, rz, lane, home } = step;
  return out.set(midX + rx * Math.sin(a), home + 0.1 * Math.sin(2 * a), lane - rz * Math.cos(a));
}

// Base flow along the loop, for fish outside a squad.
export function followLoop(step) {
  const { midX, squad, pos, lane, rx, rz, desired } = step;
  if (!squad) {
    const a = Math.atan2((pos.x - midX) / rx, -(pos.z - lane) / rz);
    const flow = loopPoint(step, a + 0.37, tmp.a).sub(pos);
    const len = flow.length();
    if (len > 1e-6) flow.multiplyScalar(clamp(len, 0.42, 1.6) / len);
    desired.addScaledVector(flow, 1.13);
  }
}
