// The glass pane material.
import * as THREE from 'three';
import { cubeTexture, envFlip, optics } from './environment.js';
import { glslFloat, OUTPUT_CHUNKS, WORLD_VERTEX } from './glsl.js';
import { declare, pick } from './uniforms.js';

const GLASS_U = Object.freeze(['envPower', 'wetReflect', 'tankLevel', 'lightTint', 'waterHue']);

const GLASS_FRAGMENT = `
${declare([...GLASS_U, 'orbitOptics'])}
uniform samplerCube envCube;
uniform float envFlip;
#ifdef MIRROR
uniform sampler2D mirrorMap;
uniform mat4 mirrorMatrix;
#endif
varying vec3 vWorld;
varying vec3 vNormal;
varying vec2 vUv;
void main() {
  vec3 N = normalize(vNormal);
  if (!gl_FrontFacing) N = -N;
  vec3 V = normalize(cameraPosition - vWorld);
  float NV = clamp(abs(dot(N, V)), 0.0, 1.0);
  float submerged = 1.0 - smoothstep(tankLevel - 0.035, tankLevel + 0.014, vWorld.y);
  float boost = mix(1.0, 0.42, submerged);
  float line = exp(-120.0 * abs(vWorld.y - tankLevel));
  vec3 R = reflect(-V, N);
  vec3 env = textureLod(envCube, vec3(envFlip * R.x, R.yz), 0.7).rgb;
  vec3 color = env * envPower * 0.65 * boost + lightTint * line * 0.42;
  float alpha = min(0.78, 0.005 + 0.22 * boost * pow(1.0 - NV, 5.2) + 0.16 * line);
#ifdef MIRROR
  // Inner face: the camera is on the tank's side of the pane.
  if ((cameraPosition.x - vWorld.x) * (-vWorld.x) > 0.0) {
    const float critical = ${glslFloat(Math.sqrt(1 - 1 / 1.333 ** 2))};
    float w = (1.0 - smoothstep(critical - 0.035, critical + 0.035, NV)) * submerged * (0.40 + 0.28 * wetReflect);
    w = min(w, 0.72);
    vec4 clip = mirrorMatrix * vec4(vWorld, 1.0);
    vec2 muv = clamp(clip.xy / clip.w * 0.5 + 0.5, 0.0, 1.0);
    color = mix(color, texture(mirrorMap, muv).rgb, w * step(0.0, clip.w));
    alpha = max(alpha, 0.58 * w);
  }
#endif
  vec3 tint = mix(waterHue, lightTint, 0.20) * 0.75;
  color = mix(color, tint, 0.6 * orbitOptics * submerged);
  alpha += orbitOptics * (0.030 + 0.095 * submerged);
  gl_FragColor = vec4(color, clamp(alpha, 0.0, 1.0));
  ${OUTPUT_CHUNKS}
}
`;

// Glass pane. mirror = {texture | target, matrix}: the mirror camera's colour
// and its view-projection matrix (the Matrix4 is used as is, so the scene can
// copy into it every frame); none for the front and back panes.
export function glass(U, envCube, mirror = null) {
  const texture = cubeTexture(envCube);
  const uniforms = {
    ...pick(U, GLASS_U),
    orbitOptics: optics(U),
    envCube: { value: texture },
    envFlip: { value: envFlip(texture) },
  };
  const defines = {};
  if (mirror) {
    defines.MIRROR = '';
    uniforms.mirrorMap = { value: mirror.texture || (mirror.target ? mirror.target.texture : null) };
    uniforms.mirrorMatrix = { value: mirror.matrix || new THREE.Matrix4() };
  }
  return new THREE.ShaderMaterial({
    name: mirror ? 'glass-mirror' : 'glass',
    uniforms,
    defines,
    vertexShader: WORLD_VERTEX,
    fragmentShader: GLASS_FRAGMENT,
    transparent: true,
    depthWrite: false,
    side: mirror ? THREE.DoubleSide : THREE.FrontSide,
  });
}
