// The light shaft material.
import * as THREE from 'three';
import { OUTPUT_CHUNKS, WORLD_VERTEX } from './glsl.js';
import { photonGLSL } from './photon.js';
import { declare, pick } from './uniforms.js';
import { SWELL_CONSTANTS } from './wave.js';

const SHAFT_U = Object.freeze([
  'flow',
  'clockTime',
  'amplitude',
  'waterSimTex',
  'causticsTex',
  'rays',
  'tankLevel',
  'tankScale',
  'ledStrength',
  'lightTint',
  'waterHue',
]);

const SHAFT_FRAGMENT = `
${declare(SHAFT_U)}
${SWELL_CONSTANTS}
${photonGLSL}
varying vec3 vWorld;
varying vec3 vNormal;
varying vec2 vUv;
void main() {
  vec3 p = vWorld / tankScale;
  float depth = max(0.0, TANK_LEVEL - p.y);

  // The surface above bends the beam: analytic swells 1..3 plus the simulation.
  float swing = 0.0;
  for (int i = 0; i < 3; i++) {
    vec4 s = SWELL[i];
    float ph = s.z * dot(s.xy, p.xz) - flow * SWELL_SPEED[i];
    swing += s.x * s.z * s.w * amplitude * cos(ph);
  }
  vec2 simUv = clamp(p.xz / vec2(TANK_W, TANK_D) + 0.5, 0.003, 0.997);
  swing += texture(waterSimTex, simUv).b * 0.46;
  swing *= 0.25 * depth;
  float ripple = 0.018 * sin(2.7 * p.y - 0.9 * flow + 3.0 * p.z);
  float beamX = p.x + depth * (1.12 + 0.09 * p.z) + 0.16 * p.z - swing + ripple;

  float broad = (0.5 + 0.5 * cos(4.45 * beamX + 0.35 * flow)) * (0.5 + 0.5 * cos(6.2 * beamX - 0.22 * flow + 1.3));
  float strands = (0.5 + 0.5 * cos(18.2 * beamX + 0.8 * flow)) * (0.5 + 0.5 * cos(27.5 * beamX - 1.1 * flow + 0.4));
  float caustic = texture(causticsTex, photonUv(vec3(vWorld.x, tankLevel, vWorld.z))).r;
  float beam = broad * (0.55 + 0.45 * caustic) + 0.45 * strands * caustic;

  vec3 V = normalize(cameraPosition - vWorld);
  float facing = smoothstep(0.06, 0.38, abs(dot(normalize(vNormal), V)));
  float ends = smoothstep(0.0, 0.16, vUv.y) * (1.0 - smoothstep(0.86, 1.0, vUv.y));
  float sides = smoothstep(0.0, 0.28, vUv.x) * (1.0 - smoothstep(0.72, 1.0, vUv.x));
  float fade = exp(-0.88 * depth) * ends * sides * facing;

  vec3 color = mix(lightTint, mix(lightTint, waterHue, 0.61), clamp(depth / TANK_LEVEL, 0.0, 1.0));
  float alpha = 0.045 * beam * fade * rays * ledStrength;
  gl_FragColor = vec4(color, clamp(alpha, 0.0, 1.0));
  ${OUTPUT_CHUNKS}
}
`;

// Light shaft plane: uv.x across the beam, uv.y along it (1 at the top).
export function shaft(U) {
  return new THREE.ShaderMaterial({
    name: 'light-shaft',
    uniforms: pick(U, SHAFT_U),
    vertexShader: WORLD_VERTEX,
    fragmentShader: SHAFT_FRAGMENT,
    transparent: true,
    depthWrite: false,
    blending: THREE.AdditiveBlending,
    side: THREE.DoubleSide,
    toneMapped: false,
  });
}
