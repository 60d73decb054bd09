// The soulflame model's two ray-marched volumes: the lava inside the
// convex hull of the liquid mesh, cut by a tilting fill plane, and the
// flame above the mouth. Both march in the bottle's own space.
import * as THREE from 'three';
import { MODEL_LIMITS } from './model-contract.js';
import { SINE_NOISE_3D } from '../../shaders/noise.js';

const VERTEX = /* glsl */ `
uniform mat4 uToBottle;
varying vec3 vBottle;
void main() {
  vBottle = (uToBottle * vec4(position, 1.0)).xyz;
  gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
}`;

const LAVA = /* glsl */ `
#define MAX_PLANES ${MODEL_LIMITS.planes}
uniform vec4 uPlanes[MAX_PLANES];
uniform int uPlaneCount;
uniform vec4 uFill;
uniform vec3 uEye;
uniform float uTime;
uniform int uSteps;
uniform vec3 uBase;
varying vec3 vBottle;

${SINE_NOISE_3D}
void main() {
  vec3 dir = normalize(vBottle - uEye);
  float tNear = 0.0;
  float tFar = 1e4;
  for (int k = 0; k < MAX_PLANES; k++) {
    if (k >= uPlaneCount) break;
    vec4 p = k < uPlaneCount ? uPlanes[k] : vec4(0.0);
    float denom = dot(p.xyz, dir);
    float dist = p.w - dot(p.xyz, uEye);
    if (abs(denom) < 1e-6) { if (dist < 0.0) discard; continue; }
    float t = dist / denom;
    if (denom < 0.0) tNear = max(tNear, t); else tFar = min(tFar, t);
  }
  float fd = dot(uFill.xyz, dir);
  float ft = (uFill.w - dot(uFill.xyz, uEye)) / (abs(fd) < 1e-6 ? 1e-6 : fd);
  if (fd < 0.0) tNear = max(tNear, ft); else tFar = min(tFar, ft);
  if (tFar <= tNear) discard;
  float stepLength = (tFar - tNear) / float(uSteps);
  vec3 glow = vec3(0.0);
  float opacity = 0.0;
  for (int k = 0; k < 32; k++) {
    if (k >= uSteps) break;
    vec3 q = uEye + dir * (tNear + (float(k) + 0.5) * stepLength);
    float vein = noise3(q * 6.0 + vec3(0.0, -uTime * 0.4, uTime * 0.15));
    float hot = smoothstep(0.56, 0.72, vein) * (1.0 - smoothstep(0.72, 0.92, vein));
    float depth = clamp(uFill.w - dot(uFill.xyz, q), 0.0, 1.0);
    vec3 c = mix(vec3(0.12, 0.02, 0.005), uBase * 2.2 + vec3(0.6, 0.25, 0.0), hot) * (1.0 + 0.6 * (1.0 - depth));
    float a = 1.0 - exp(-stepLength * 9.0);
    glow += (1.0 - opacity) * a * c;
    opacity += (1.0 - opacity) * a;
  }
  gl_FragColor = vec4(glow, opacity);
  #include <tonemapping_fragment>
  #include <colorspace_fragment>
}`;

const FLAME = /* glsl */ `
uniform vec3 uEye;
uniform float uTime;
uniform int uSteps;
uniform vec3 uMouth;
uniform vec2 uSize;
uniform float uPower;
varying vec3 vBottle;

${SINE_NOISE_3D}
void main() {
  vec3 dir = normalize(vBottle - uEye);
  vec3 lo = uMouth - vec3(uSize.x, 0.0, uSize.x);
  vec3 hi = uMouth + vec3(uSize.x, uSize.y, uSize.x);
  vec3 inv = 1.0 / dir;
  vec3 t0 = (lo - uEye) * inv;
  vec3 t1 = (hi - uEye) * inv;
  vec3 tmin = min(t0, t1);
  vec3 tmax = max(t0, t1);
  float tNear = max(max(tmin.x, tmin.y), max(tmin.z, 0.0));
  float tFar = min(min(tmax.x, tmax.y), tmax.z);
  if (tFar <= tNear || uPower <= 0.0) discard;
  float stepLength = (tFar - tNear) / float(uSteps);
  vec3 glow = vec3(0.0);
  for (int k = 0; k < 32; k++) {
    if (k >= uSteps) break;
    vec3 q = uEye + dir * (tNear + (float(k) + 0.5) * stepLength);
    vec3 r = (q - uMouth) / vec3(uSize.x, uSize.y, uSize.x);
    float h = clamp(r.y, 0.0, 1.0);
    float width = (1.0 - h) * (0.55 + 0.45 * noise3(vec3(r.xz * 3.0, r.y * 4.0 - uTime * 3.0)));
    float d = max(0.0, width - length(r.xz)) * (1.0 - h);
    glow += vec3(1.0, 0.45 + 0.4 * (1.0 - h), 0.12) * d * stepLength * 14.0;
  }
  gl_FragColor = vec4(glow * uPower, clamp(max(glow.r, glow.g) * uPower, 0.0, 1.0));
  #include <tonemapping_fragment>
  #include <colorspace_fragment>
}`;

export function lavaMaterial(planes, base, steps) {
  const list = Array.from({ length: MODEL_LIMITS.planes }, (_, k) => new THREE.Vector4(...(planes[k] ?? [0, 0, 0, 0])));
  return new THREE.ShaderMaterial({
    uniforms: {
      uToBottle: { value: new THREE.Matrix4() },
      uPlanes: { value: list },
      uPlaneCount: { value: planes.length },
      uFill: { value: new THREE.Vector4(0, 1, 0, 0) },
      uEye: { value: new THREE.Vector3() },
      uTime: { value: 0 },
      uSteps: { value: steps },
      uBase: { value: new THREE.Color(base) },
    },
    vertexShader: VERTEX,
    fragmentShader: LAVA,
    transparent: true,
    depthWrite: false,
  });
}

export function flameMaterial(steps) {
  return new THREE.ShaderMaterial({
    uniforms: {
      uToBottle: { value: new THREE.Matrix4() },
      uEye: { value: new THREE.Vector3() },
      uTime: { value: 0 },
      uSteps: { value: steps },
      uMouth: { value: new THREE.Vector3() },
      uSize: { value: new THREE.Vector2(0.2, 0.8) },
      uPower: { value: 1 },
    },
    vertexShader: VERTEX,
    fragmentShader: FLAME,
    transparent: true,
    depthWrite: false,
    blending: THREE.AdditiveBlending,
  });
}
