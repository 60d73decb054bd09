// Flowing ribbons behind the fins of the highest inks: lanes of sampled
// anchor positions drawn as camera-facing strips that taper from the fin.
import * as THREE from 'three';
import { FX, fxBrightnessUniform } from '../fx-config.js';
import { sheetFrame, sheetPoint } from './sheet.js';

const STYLE = Object.freeze({ prism: 1, soulflame: 2, nebula: 3 });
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

const vertexShader = /* glsl */ `
attribute float aT;
attribute float aSide;
attribute float aAlpha;
attribute float aStyle;
attribute vec3 aTint;
varying float vT;
varying float vSide;
varying float vAlpha;
varying float vStyle;
varying vec3 vTint;
void main() {
  vT = aT; vSide = aSide; vAlpha = aAlpha; vStyle = aStyle; vTint = aTint;
  gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
}`;

const fragmentShader = /* glsl */ `
uniform float uTime;
uniform float uBrightness;
varying float vT;
varying float vSide;
varying float vAlpha;
varying float vStyle;
varying vec3 vTint;
float noise(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }
float smoothNoise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(noise(i), noise(i + vec2(1, 0)), u.x), mix(noise(i + vec2(0, 1)), noise(i + vec2(1, 1)), u.x), u.y);
}
void main() {
  if (vAlpha <= 0.0) discard;
  float s = abs(vSide);
  vec3 colour;
  float a;
  if (abs(vStyle - 2.0) < 0.5) {
    float turb = smoothNoise(vec2(vT * 9.0 - uTime * 4.0, vSide * 3.0)) * 0.6 + smoothNoise(vec2(vT * 23.0 - uTime * 7.0, vSide * 6.0)) * 0.4;
    float sheath = smoothstep(1.0, 0.2, s + 0.5 * turb * vT);
    colour = mix(vec3(1.0, 0.95, 0.7), mix(vTint, vec3(0.7, 0.08, 0.02), vT), smoothstep(0.0, 0.8, s + vT * 0.6));
    a = sheath * (1.0 - vT * 0.7);
  } else {
    float core = exp(-s * s * 5.0);
    float filament = smoothstep(0.16, 0.0, abs(vSide - 0.55 * sin(vT * 14.0 - uTime * 5.0 + vStyle)));
    colour = mix(vTint, vec3(1.0), 0.45 * core) + filament * 0.35;
    a = max(core * 0.7, filament * 0.8) * (1.0 - vT);
  }
  float alpha = a * vAlpha * 0.88 * min(1.0, uBrightness);
  if (alpha < 0.014 * uBrightness || alpha <= 0.0) discard;
  gl_FragColor = vec4(colour * (0.55 + 0.45 * uBrightness), alpha);
}`;

const toEye = new THREE.Vector3();
const along = new THREE.Vector3();
const side = new THREE.Vector3();
const sample = new THREE.Vector3();
const frame = { back: new THREE.Vector3(), normal: new THREE.Vector3() };

export function createRibbons({ inside, camera }) {
  const cap = FX.ribbonCap;
  const points = FX.ribbonPoints;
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
  const verts = cap * points * 2;
  const geometry = new THREE.BufferGeometry();
  const attr = (name, size) => {
    const a = new THREE.BufferAttribute(new Float32Array(verts * size), size);
    a.setUsage(THREE.DynamicDrawUsage);
    geometry.setAttribute(name, a);
    return a;
  };
  const position = attr('position', 3);
  const alpha = attr('aAlpha', 1);
  const tint = attr('aTint', 3);
  const style = attr('aStyle', 1);
  const t = new THREE.BufferAttribute(new Float32Array(verts), 1);
  const sideAttr = new THREE.BufferAttribute(new Float32Array(verts), 1);
  for (let v = 0; v < verts; v++) {
    t.array[v] = (Math.floor(v / 2) % points) / (points - 1);
    sideAttr.array[v] = v % 2 ? 1 : -1;
  }
  geometry.setAttribute('aT', t);
  geometry.setAttribute('aSide', sideAttr);
  const index = [];
  for (let l = 0; l < cap; l++) {
    for (let k = 0; k < points - 1; k++) {
      const a = (l * points + k) * 2;
      index.push(a, a + 1, a + 2, a + 1, a + 3, a + 2);
    }
  }
  geometry.setIndex(index);
  const material = new THREE.ShaderMaterial({
    name: 'ink-ribbons',
    uniforms: { uTime: { value: 0 }, uBrightness: fxBrightnessUniform },
    vertexShader,
    fragmentShader,
    transparent: true,
    depthWrite: false,
    blending: THREE.AdditiveBlending,
    side: THREE.DoubleSide,
  });
  const mesh = new THREE.Mesh(geometry, material);
  mesh.name = 'ink-ribbons';
  mesh.frustumCulled = false;
  mesh.renderOrder = 22;
  let time = 0;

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
    material.uniforms.uTime.value = time;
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

  function write(scale) {
    const cam = camera.position;
    for (let l = 0; l < cap; l++) {
      const lane = lanes[l];
      const base = l * points * 2;
      const n = lane.owner ? Math.min(lane.count, Math.max(2, Math.round(lane.config.seconds * FX.ribbonHz))) : 0;
      for (let k = 0; k < points; k++) {
        const v = base + k * 2;
        if (n < 2 || k >= n) {
          alpha.array[v] = alpha.array[v + 1] = 0;
          continue;
        }
        const { config } = lane;
        const p = lane.ring[(lane.write - 1 - k + points * 2) % points];
        const q = lane.ring[(lane.write - 1 - Math.min(k + 1, n - 1) + points * 2) % points];
        const r = lane.ring[(lane.write - 1 - Math.max(k - 1, 0) + points * 2) % points];
        along.subVectors(q, r);
        if (along.lengthSq() < 1e-12) along.set(1, 0, 0);
        const tt = k / (n - 1);
        sample.copy(p);
        if (config.style === STYLE.soulflame) sample.y += tt * tt * 0.32 * scale;
        toEye.subVectors(cam, sample);
        side.crossVectors(along, toEye).normalize();
        const half = (config.width * scale * (0.18 + 0.82 * Math.pow(1 - tt, 0.55))) / 2;
        for (let s = 0; s < 2; s++) {
          const i = v + s;
          position.array[i * 3] = sample.x + side.x * half * (s ? 1 : -1);
          position.array[i * 3 + 1] = sample.y + side.y * half * (s ? 1 : -1);
          position.array[i * 3 + 2] = sample.z + side.z * half * (s ? 1 : -1);
          alpha.array[i] = config.gain;
          style.array[i] = config.style;
          tint.array[i * 3] = lane.tint.r;
          tint.array[i * 3 + 1] = lane.tint.g;
          tint.array[i * 3 + 2] = lane.tint.b;
          t.array[i] = tt;
        }
      }
    }
    for (const a of [position, alpha, style, tint, t]) a.needsUpdate = true;
  }

  return {
    mesh,
    register,
    release,
    update,
    write,
    active: () => lanes.reduce((n, l) => n + (l.owner ? 1 : 0), 0),
    drawn: () => lanes.reduce((n, l) => n + (l.owner && l.count >= 2 ? 1 : 0), 0),
    dispose() {
      geometry.dispose();
      material.dispose();
    },
  };
}
