// The point cloud's material: one sprite per effect point, its glyph chosen
// by kind (star, petal, bubble, coin, firefly, lightning, ice, prism,
// nebula star, flame ring, oval rings).
import * as THREE from 'three';
import { FX, fxBrightnessUniform } from '../fx-config.js';

const vertexShader = /* glsl */ `
attribute float aKind;
attribute float aFade;
attribute float aSize;
attribute float aPhase;
attribute vec3 aTint;
uniform float uHeight;
uniform float uMinPixels;
uniform float uMaxPixels;
varying float vKind;
varying float vFade;
varying float vPhase;
varying vec3 vTint;
void main() {
  vec4 mv = modelViewMatrix * vec4(position, 1.0);
  gl_Position = projectionMatrix * mv;
  float px = aSize * uHeight * projectionMatrix[1][1] / max(1.0, -mv.z);
  float top = abs(aKind - 13.0) < 0.5 ? 384.0 : uMaxPixels;
  gl_PointSize = aSize > 0.0 && aFade > 0.0 ? clamp(px, uMinPixels, top) : 0.0;
  vKind = aKind;
  vFade = aFade;
  vPhase = aPhase;
  vTint = aTint;
}`;

const fragmentShader = /* glsl */ `
uniform float uBrightness;
varying float vKind;
varying float vFade;
varying float vPhase;
varying vec3 vTint;
const float PI = 3.14159265;
bool isKind(float k) { return abs(vKind - k) < 0.5; }
vec2 turn(vec2 p, float a) { float c = cos(a), s = sin(a); return vec2(c * p.x - s * p.y, s * p.x + c * p.y); }
float star(vec2 p, float tips, float sharp) {
  float a = atan(p.y, p.x);
  float r = length(p);
  float spike = pow(abs(cos(a * tips * 0.5)), sharp);
  return smoothstep(0.08 + 0.42 * spike, 0.0, r);
}
float ring(vec2 p, vec2 radii, float width) {
  float d = abs(length(p / radii) - 1.0);
  return smoothstep(width, 0.0, d);
}
float hexagon(vec2 p) {
  p = abs(p);
  return max(p.x * 0.866 + p.y * 0.5, p.y);
}
void main() {
  vec2 p = gl_PointCoord * 2.0 - 1.0;
  p.y = -p.y;
  vec3 colour = vTint;
  float a = 0.0;
  if (isKind(0.0)) {
    a = star(turn(p, vPhase * 0.3), 4.0, 24.0) * (0.65 + 0.35 * sin(vPhase * 3.0));
    colour = mix(vTint, vec3(1.0), 0.35);
  } else if (isKind(1.0)) {
    vec2 q = turn(p, vPhase);
    float ang = atan(q.y, q.x);
    float r = length(q);
    float petal = 0.62 + 0.28 * abs(cos(ang * 2.5)) - 0.18 * pow(abs(sin(ang * 5.0)), 16.0);
    a = smoothstep(petal, petal - 0.12, r);
    colour = mix(vec3(1.0, 0.93, 0.96), vTint, smoothstep(0.0, 0.7, r));
  } else if (isKind(7.0)) {
    float r = length(p);
    float rim = smoothstep(0.72, 0.95, r) * smoothstep(1.0, 0.95, r);
    float spec = smoothstep(0.3, 0.0, length(p - vec2(-0.35, 0.38)));
    a = max(rim, spec) + 0.12 * step(r, 1.0);
    colour = mix(vTint, vec3(0.6 + 0.4 * sin(vPhase + p.x * 4.0), 0.8, 1.0), 0.5) + spec;
  } else if (isKind(10.0)) {
    vec2 q = vec2(p.x * abs(cos(vPhase)) , p.y);
    float disk = smoothstep(0.85, 0.78, length(q));
    float hole = step(max(abs(q.x), abs(q.y)), 0.22);
    a = disk * (1.0 - hole);
    colour = vTint * (0.8 + 0.4 * smoothstep(-0.6, 0.6, q.x + q.y));
  } else if (isKind(6.0)) {
    float r = length(p);
    a = exp(-r * r * 6.0) * (0.55 + 0.45 * sin(vPhase * 2.0));
    colour = mix(vec3(0.8, 1.0, 0.3), vTint, 0.4);
  } else if (isKind(11.0)) {
    float bolt = abs(p.x - 0.28 * sin(p.y * 7.0 + vPhase) - 0.12 * sign(sin(p.y * 13.0 + vPhase * 2.0)));
    a = smoothstep(0.12, 0.0, bolt) * smoothstep(1.0, 0.7, abs(p.y));
    colour = mix(vTint, vec3(1.0), 0.5);
  } else if (isKind(12.0)) {
    vec2 q = turn(p, vPhase * 0.2);
    float h = hexagon(q);
    a = smoothstep(0.8, 0.72, h) * (0.35 + 0.65 * smoothstep(0.45, 0.75, h)) + star(q, 6.0, 40.0) * 0.6;
    colour = mix(vTint, vec3(1.0), 0.4);
  } else if (isKind(3.0)) {
    vec2 q = turn(p, vPhase * 0.4);
    float d = abs(q.x) + abs(q.y) * 0.7;
    a = smoothstep(0.8, 0.7, d);
    colour = vTint * (0.7 + 0.6 * abs(sin(atan(q.y, q.x) * 3.0 + vPhase)));
  } else if (isKind(8.0)) {
    a = star(p, 4.0, 12.0) + 0.4 * exp(-dot(p, p) * 8.0);
    colour = mix(vec3(0.3, 0.95, 1.0), vTint, 0.35);
  } else if (isKind(13.0)) {
    float flicker = 0.08 * sin(atan(p.y, p.x) * 9.0 + vPhase);
    a = ring(p, vec2(0.85, 0.42), 0.14 + flicker);
    colour = mix(vec3(1.0, 0.85, 0.4), vTint, smoothstep(0.0, 1.0, length(p)));
  } else {
    a = ring(p, vec2(0.88, 0.44), 0.09);
    if (isKind(9.0)) colour = mix(vTint, vec3(0.4 + 0.4 * sin(vPhase + p.x * 3.0), 0.7, 1.0), 0.5);
  }
  float fade = clamp(vFade, 0.0, 1.0);
  float shape = isKind(0.0) ? smoothstep(1.0, 0.86, fade) * pow(fade, 1.28) : smoothstep(0.0, 0.44, fade);
  float alpha = clamp(a, 0.0, 1.0) * shape * 0.88 * min(1.0, uBrightness);
  if (alpha < 0.014 * uBrightness || alpha <= 0.0) discard;
  gl_FragColor = vec4(colour * (0.55 + 0.45 * uBrightness), alpha);
}`;

export function createPointMaterial() {
  return new THREE.ShaderMaterial({
    name: 'ink-points',
    uniforms: {
      uHeight: { value: 1 },
      uMinPixels: { value: FX.pointMinPixels },
      uMaxPixels: { value: FX.pointMaxPixels },
      uBrightness: fxBrightnessUniform,
    },
    vertexShader,
    fragmentShader,
    transparent: true,
    depthWrite: false,
    blending: THREE.NormalBlending,
  });
}
