// The ribbons' lanes: which inks of a fish draw one, and for each lane the
// ring of anchor positions it sampled, taken at a fixed rate from a point of
// the fin (orbiting it for prism and nebula, waving for soulflame's second).
import * as THREE from 'three';
import { FX } from '../fx-config.js';
import { sheetFrame, sheetPoint } from './sheet.js';

export const STYLE = Object.freeze({ prism: 1, soulflame: 2, nebula: 3 });
const LANE_WIDTH = (id, lane) => FX.ribbonLanes.find((row) => row[0] === id && row[1] === lane)?.[2];

// Lane settings for one ink of a fish; none for inks that draw no ribbon.
export function ribbonLanesFor(ink, stat, awakeningInkId) {
  const awakened = ink.id === awakeningInkId;
  if (!(ink.tier > 5) || !(stat.level === 'local' || stat.level === 'awakening' || awakened)) return [];
  const style = STYLE[ink.style] ?? 0;
  const flame = ink.style === 'soulflame';
  const count = ink.style === 'prism' || ink.style === 'nebula' || (flame && awakened) ? 2 : 1;
  const lanes = [];
  for (let lane = 0; lane < count; lane++) {
    if (flame) {
      const base = LANE_WIDTH('soulflame', lane) ?? 0.31;
      lanes.push({ style, lane, width: base * (awakened ? (lane === 0 ? 1.53 : 1.16) : 0.91), seconds: awakened ? 1.86 : 0.94, gain: 1 });
    } else {
      lanes.push({ style, lane, width: lane === 0 ? 0.22 : 0.15, seconds: awakened ? 1.9 : 0.95, gain: lane === 0 ? 0.88 : 0.65 });
    }
  }
  return lanes;
}

const sample = new THREE.Vector3();
const frame = { back: new THREE.Vector3(), normal: new THREE.Vector3() };

// cap lanes of `points` samples each; inside(point): the water test.
export function createRibbonLanes({ cap, points, inside }) {
  const lanes = Array.from({ length: cap }, () => ({
    owner: null,
    ring: Array.from({ length: points }, () => new THREE.Vector3()),
    write: 0,
    count: 0,
    clock: 0,
    phase: 0,
    anchor: null,
    tint: new THREE.Color(),
    config: null,
  }));
  let time = 0;

  // Gives the fish's ribbon inks free lanes; returns how many it took.
  function register(fish, ink, stat, awakeningInkId, anchors) {
    if (!anchors?.length) return 0;
    let tail = anchors[0];
    for (const p of anchors) if (p[0] < tail[0]) tail = p;
    let added = 0;
    for (const config of ribbonLanesFor(ink, stat, awakeningInkId)) {
      const lane = lanes.find((l) => !l.owner);
      if (!lane) break;
      Object.assign(lane, { owner: fish, write: 0, count: 0, clock: 0, phase: config.lane * Math.PI, anchor: tail, config });
      lane.tint.set(ink.base);
      added++;
    }
    return added;
  }

  function release(fish) {
    for (const l of lanes) if (l.owner === fish) l.owner = null;
  }

  function anchorPoint(fish, lane, scale, out) {
    const { config } = lane;
    sheetPoint(fish, lane.anchor[0], lane.anchor[1], out);
    if (config.style === STYLE.prism || config.style === STYLE.nebula) {
      sheetFrame(fish, frame);
      const a = lane.phase + time * FX.ribbonOrbitSpeed;
      const r = FX.ribbonOrbitRadius * scale;
      out.addScaledVector(frame.back, Math.cos(a) * r).y += Math.sin(a) * r;
    } else if (config.style === STYLE.soulflame && config.lane === 1) {
      out.y += Math.sin(time * 5.3 + lane.phase) * config.width * 0.5 * scale;
    }
    return out;
  }

  // shown: fish drawn this frame; the lanes of every other owner restart.
  function update(dt, shown, scale) {
    time += dt;
    const period = 1 / FX.ribbonHz;
    for (const lane of lanes) {
      if (!lane.owner) continue;
      if (!shown.has(lane.owner)) {
        lane.count = 0;
        continue;
      }
      lane.clock += dt;
      for (let n = 0; lane.clock >= period && n < 4; n++) {
        lane.clock -= period;
        anchorPoint(lane.owner, lane, scale, sample);
        const last = lane.ring[(lane.write + points - 1) % points];
        if (!inside(sample) || (lane.count > 0 && last.distanceTo(sample) > FX.ribbonBreak * scale)) lane.count = 0;
        if (!inside(sample)) continue;
        lane.ring[lane.write].copy(sample);
        lane.write = (lane.write + 1) % points;
        lane.count = Math.min(points, lane.count + 1);
      }
      if (lane.clock > period) lane.clock = 0;
    }
  }

  return {
    lanes,
    register,
    release,
    update,
    time: () => time,
    active: () => lanes.reduce((n, l) => n + (l.owner ? 1 : 0), 0),
    drawn: () => lanes.reduce((n, l) => n + (l.owner && l.count >= 2 ? 1 : 0), 0),
  };
}
