// The one point cloud that draws the pellets, bubbles and sparks, and how
// it is filled each frame.
import * as THREE from 'three';
import { FOOD_LIMIT, FX_LIMIT, KIND_PELLET, REST_TIME } from './tuning.js';
import { clamp } from '../../lib/math.js';

const FADE_TIME = 1.15;
const MAX_BRIGHTNESS = 2.2;

const vertexShader = /* glsl */ `
attribute float aSize;
attribute float aAlpha;
attribute float aKind;
uniform float uPixels;
varying float vAlpha;
varying float vKind;
void main() {
  vec4 view = modelViewMatrix * vec4(position, 1.0);
  gl_Position = projectionMatrix * view;
  gl_PointSize = clamp(aSize * uPixels * projectionMatrix[1][1] / max(1.0, -view.z), 2.0, 32.0);
  vAlpha = aAlpha;
  vKind = aKind;
}
`;

const fragmentShader = /* glsl */ `
uniform float uBrightness;
varying float vAlpha;
varying float vKind;
void main() {
  vec2 p = gl_PointCoord * 2.0 - 1.0;
  float r = length(p);
  if (r > 1.0) discard;
  vec3 colour;
  float alpha;
  if (vKind < 0.5) {
    float core = 1.0 - smoothstep(0.38, 0.62, r);
    float hot = 1.0 - smoothstep(0.0, 0.32, length(p - vec2(-0.18, 0.2)));
    float halo = (1.0 - smoothstep(0.55, 1.0, r)) * 0.28;
    colour = mix(vec3(0.86, 0.32, 0.046), vec3(1.75, 1.06, 0.36), hot * core);
    alpha = max(core, halo);
  } else if (vKind < 1.5) {
    float ring = smoothstep(0.62, 0.8, r) * (1.0 - smoothstep(0.86, 1.0, r));
    float glint = 1.0 - smoothstep(0.0, 0.22, length(p - vec2(-0.35, 0.35)));
    colour = vec3(0.55, 0.95, 0.92) + glint * 0.6;
    alpha = max(ring * 0.75, glint * 0.8);
  } else {
    float dot = 1.0 - smoothstep(0.0, 1.0, r);
    colour = mix(vec3(0.79, 0.36, 0.066), vec3(1.70, 1.18, 0.52), dot * dot);
    alpha = dot;
  }
  gl_FragColor = vec4(min(colour * uBrightness, vec3(${MAX_BRIGHTNESS.toFixed(1)})), alpha * vAlpha);
}
`;

// The one point cloud that draws pellets and particles.
export function buildPoints() {
  const capacity = FOOD_LIMIT + FX_LIMIT;
  const geometry = new THREE.BufferGeometry();
  const position = new THREE.BufferAttribute(new Float32Array(capacity * 3), 3);
  const size = new THREE.BufferAttribute(new Float32Array(capacity), 1);
  const alpha = new THREE.BufferAttribute(new Float32Array(capacity), 1);
  const kind = new THREE.BufferAttribute(new Float32Array(capacity), 1);
  for (const a of [position, size, alpha, kind]) a.setUsage(THREE.DynamicDrawUsage);
  geometry.setAttribute('position', position);
  geometry.setAttribute('aSize', size);
  geometry.setAttribute('aAlpha', alpha);
  geometry.setAttribute('aKind', kind);
  geometry.setDrawRange(0, 0);
  const uniforms = { uPixels: { value: 720 }, uBrightness: { value: 1 } };
  const material = new THREE.ShaderMaterial({ name: 'feed-points', uniforms, vertexShader, fragmentShader, transparent: true, depthWrite: false });
  const points = new THREE.Points(geometry, material);
  points.name = 'FeedPoints';
  points.renderOrder = 24;
  points.frustumCulled = false;
  return { points, uniforms, position, size, alpha, kind };
}

function put(draw, k, p, size, alpha, kind) {
  draw.position.setXYZ(k, p.x, p.y, p.z);
  draw.size.setX(k, size);
  draw.alpha.setX(k, alpha);
  draw.kind.setX(k, kind);
}

// Writes the pellets in the water and the particles into the cloud. With
// none the cloud draws nothing and nothing is uploaded.
export function fillPoints(draw, pellets, particles) {
  let k = 0;
  for (const p of pellets) if (p.entered) put(draw, k++, p.position, p.size, clamp((REST_TIME - p.rest) / FADE_TIME, 0, 1), KIND_PELLET);
  for (const q of particles) put(draw, k++, q.position, q.size * (1 + 0.3 * q.age), 1 - q.age / q.life, q.kind);
  draw.points.geometry.setDrawRange(0, k);
  if (k === 0) return;
  draw.position.needsUpdate = true;
  draw.size.needsUpdate = true;
  draw.alpha.needsUpdate = true;
  draw.kind.needsUpdate = true;
}
