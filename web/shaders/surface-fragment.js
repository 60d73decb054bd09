// Tank chunk: the fragment program of the water surface and the U members
// it reads.
import { OUTPUT_CHUNKS } from './glsl.js';
import { declare } from './uniforms.js';
import { waveGLSL } from './wave.js';

export const SURFACE_U = Object.freeze([
  'flow',
  'amplitude',
  'waterSimTex',
  'wetReflect',
  'tankWidth',
  'tankDepth',
  'tankLevel',
  'tankScale',
  'ledStrength',
  'envPower',
  'lampY',
  'lampZ',
  'lightTint',
  'waterHue',
]);

export const SURFACE_FRAGMENT = `
${declare(SURFACE_U.filter((n) => !['waterSimTex', 'flow', 'amplitude'].includes(n)))}
${declare(['waterSimTex', 'flow', 'amplitude', 'orbitOptics'])}
uniform mat4 projectionMatrix;
uniform samplerCube envCube;
uniform float envFlip;
uniform sampler2D refractionMap;
uniform sampler2D refractionDepth;
${waveGLSL}
varying vec2 vQ;
varying vec3 vWorld;
varying vec3 vView;

const float ETA = 1.0 / 1.333;

vec2 toScreen(vec3 viewPoint) {
  vec4 clip = projectionMatrix * vec4(viewPoint, 1.0);
  return clip.xy / clip.w * 0.5 + 0.5;
}

// View-space z of the refraction pass's depth at uv (perspective camera).
float sceneViewZ(vec2 uv) {
  float ndc = texture(refractionDepth, uv).r * 2.0 - 1.0;
  return projectionMatrix[3][2] / (-ndc - projectionMatrix[2][2]);
}

// Distance along dir from p (world) to the inside of the water box.
float waterExit(vec3 p, vec3 dir) {
  vec3 lo = vec3(-0.5 * tankWidth, 0.0, -0.5 * tankDepth);
  vec3 hi = vec3(0.5 * tankWidth, tankLevel, 0.5 * tankDepth);
  vec3 safeDir = sign(dir) * max(abs(dir), vec3(1e-4));
  vec3 t = max((lo - p) / safeDir, (hi - p) / safeDir);
  return clamp(min(t.x, min(t.y, t.z)), 0.02, 9.0);
}

vec3 sampleScene(vec2 uv) {
  return texture(refractionMap, clamp(uv, vec2(0.001), vec2(0.999))).rgb;
}

// Light strip of the lamp seen along a ray leaving the surface upwards.
float stripAbove(vec3 p, vec3 dir) {
  if (dir.y <= 1e-3) return 0.0;
  vec3 hit = p + dir * ((lampY - p.y) / dir.y);
  float x = abs(hit.x / tankScale.x);
  return (1.0 - smoothstep(2.07, 2.22, x)) * (1.0 - smoothstep(0.14, 0.23, abs(hit.z - lampZ)));
}

vec2 microRipple(vec2 q) {
  vec2 k1 = vec2(56.0, 33.0);
  vec2 k2 = vec2(-82.0, 40.0);
  vec2 k3 = vec2(-30.0, 66.0);
  vec2 k4 = vec2(46.0, -76.0);
  float a = cos(dot(k1, q) - 5.2 * flow) * cos(dot(k2, q) - 6.5 * flow);
  float b = cos(dot(k3, q) - 4.0 * flow) * cos(dot(k4, q) - 5.6 * flow);
  return normalize(k1 + k2) * a + normalize(k3 + k4) * b;
}

void main() {
  vec3 fieldN;
  float wall;
  waterField(vQ, fieldN, wall);
  vec3 N = normalize(fieldN / tankScale);
  N.xz -= microRipple(vQ) * (0.010 * amplitude * smoothstep(0.0, 0.18, wall));
  N = normalize(N);

  vec3 V = normalize(cameraPosition - vWorld);
  vec2 screen = toScreen(vView);
  float glint = 1.0 - smoothstep(0.003, 0.038, wall);
  vec3 color;

  if (cameraPosition.y >= tankLevel) {
    float NV = clamp(dot(N, V), 0.0, 1.0);
    float F = 0.02037 + 0.97963 * pow(1.0 - NV, 5.0);

    vec3 R = refract(-V, N, ETA);
    vec3 Rv = normalize((viewMatrix * vec4(R, 0.0)).xyz);
    float lo = 0.0;
    float hi = waterExit(vWorld, R) + 0.18;
    for (int i = 0; i < 8; i++) {
      float mid = 0.5 * (lo + hi);
      vec3 probe = vView + Rv * mid;
      if (probe.z < sceneViewZ(toScreen(probe))) hi = mid; else lo = mid;
    }
    vec2 found = toScreen(vView + Rv * hi);
    vec2 edge = min(found, 1.0 - found);
    float inside = step(0.022, min(edge.x, edge.y));
    float behind = step(sceneViewZ(found), vView.z - 1e-3);
    float safe = inside * behind;
    float pull = mix(0.95 - 0.12 * wetReflect, 0.26, orbitOptics);
    float spread = mix(0.052, 0.003, orbitOptics);
    vec2 coord = mix(screen, found, safe * pull);
    vec2 offset = coord - screen;
    vec3 seen = vec3(
      sampleScene(coord + offset * spread).r,
      sampleScene(coord).g,
      sampleScene(coord - offset * spread).b);
    vec3 absorb = exp(-vec3(0.042, 0.015, 0.008) * hi);
    vec3 transmitted = seen * absorb + waterHue * 0.24 * (1.0 - absorb);

    vec3 Rr = reflect(-V, N);
    vec3 reflected = textureLod(envCube, vec3(envFlip * Rr.x, Rr.yz), 0.16 + 0.22 * wetReflect).rgb * envPower;
    reflected += lightTint * (4.4 * ledStrength * stripAbove(vWorld, Rr));

    color = mix(transmitted, reflected, clamp(F * (0.58 + 0.42 * wetReflect), 0.0, 1.0));
    color += lightTint * glint * (0.032 + 0.092 * F);
  } else {
    vec3 Nd = -N;
    float NV = clamp(dot(Nd, V), 0.0, 1.0);
    float F = 0.02037 + 0.97963 * pow(1.0 - NV, 5.0);

    vec3 window = sampleScene(screen + 0.032 * N.xz);
    vec3 out_ = refract(-V, Nd, 1.333);
    if (dot(out_, out_) > 0.0 && out_.y > 1e-3) {
      vec3 hit = vWorld + out_ * ((lampY - vWorld.y) / out_.y);
      float halfW = 0.5 * max(1.8, 0.42 * tankWidth);
      float strip = (1.0 - smoothstep(0.92, 1.04, abs(hit.x) / halfW))
        * (1.0 - smoothstep(0.16, 0.36, abs(hit.z - lampZ)));
      window += lightTint * (strip * 2.40 * ledStrength * envPower);
    }

    float tir = 1.0 - smoothstep(0.42, 0.68, NV);
    vec2 mirrored = vec2(screen.x, screen.y - 0.16 - 0.24 * (1.0 - NV)) + 0.03 * N.xz;
    vec3 deep = sampleScene(mirrored) * mix(vec3(1.0), waterHue, 0.55) * 0.78;
    vec3 Rr = reflect(-V, Nd);
    float sharp = pow(max(dot(Rr, normalize(vec3(-0.18, -1.0, 0.24))), 0.0), 72.0);
    float ribbonDir = pow(max(dot(Rr, normalize(vec3(0.32, -1.0, -0.12))), 0.0), 28.0);
    float ribbon = ribbonDir * (0.5 + 0.5 * sin(3.1 * vQ.x + 1.7 * vQ.y + 0.9 * flow));
    vec3 internal = deep + lightTint * ledStrength * (0.9 * sharp + 0.22 * ribbon);

    color = mix(window, internal, clamp(tir * (0.68 + 0.24 * wetReflect), 0.0, 0.92));
    color += lightTint * glint * (0.032 + 0.092 * F);
  }

  gl_FragColor = vec4(color, 1.0);
  ${OUTPUT_CHUNKS}
}
`;
