// What every part of the sheet motion reads: the column count, the roles
// by archetype and small checks on a fish.
import { deepFreeze } from '../../lib/freeze.js';
import { clamp } from '../../lib/math.js';
import { PAPER_COLUMNS } from '../fish-vertex.js';

export const LAST = PAPER_COLUMNS - 1;
export const TAU = Math.PI * 2;

const row = (beatFactor, beatHz, strokeBase, strokeGain, referenceSpeed) => ({ beatFactor, beatHz, strokeBase, strokeGain, referenceSpeed });

// Beat and stroke per archetype; unknown archetypes use the first row.
export const SHEET_ROLES = deepFreeze({
  schooling_mini: row(1.45, [1.0, 2.2], 0.045, 0.055, 2.2),
  cruiser_large: row(1.55, [0.85, 1.55], 0.05, 0.054, 1.5),
  hover_grace: row(1.65, [0.95, 1.85], 0.048, 0.058, 1.5),
  bottom_forager: row(1.9, [0.8, 1.7], 0.038, 0.052, 1.7),
});

export const usable = (dt) => Number.isFinite(dt) && dt > 0;
export const finiteVec = (v) => !!v && Number.isFinite(v.x) && Number.isFinite(v.y) && Number.isFinite(v.z);
export const escaping = (fish) => fish.escapeTimer > 0;
export const roleOf = (fish) => SHEET_ROLES[fish.archetype] || SHEET_ROLES.schooling_mini;
export const pulse = (x) => (x > 0 && x < 1 ? Math.pow(Math.sin(Math.PI * x), 1.35) : 0);
export const nodeOf = (fish, i) => fish.nodes?.[i] ?? fish.head;

export function clampInside(x, lo, hi, pad) {
  if (lo + pad > hi - pad) return (lo + hi) / 2;
  return clamp(x, lo + pad, hi - pad);
}
