// Tank chunks receiver() patches into the vertex program of three's lit
// materials: the U members, the sway and the world point.
import { declare } from './uniforms.js';

export const RECEIVER_VERTEX_U = Object.freeze(['flow', 'clockTime', 'amplitude']);

export const RECEIVER_VERTEX_HEAD = `
${declare(RECEIVER_VERTEX_U)}
uniform float swayBase;
uniform float swayHeight;
uniform float swayStrength;
varying vec3 vRecvWorld;
`;

export const RECEIVER_SWAY = `
#ifdef RECEIVER_SWAY
{
  float swayH = (transformed.y - swayBase) / max(swayHeight, 1e-4);
  float grip = smoothstep(0.06, 1.0, swayH);
  vec3 origin = modelMatrix[3].xyz;
  #ifdef USE_INSTANCING
  origin += mat3(modelMatrix) * instanceMatrix[3].xyz;
  #endif
  float phase = dot(origin.xz, vec2(1.37, 2.11));
  float swing = swayHeight * swayStrength * grip * mix(0.95, 1.85, clamp(amplitude, 0.0, 1.0));
  transformed.x += swing * (sin(1.35 * flow - phase) + 0.34 * sin(1.85 * clockTime + 4.4 * swayH + phase));
  transformed.z += swing * (0.62 * cos(1.05 * flow + phase) + 0.26 * sin(2.25 * clockTime + 3.2 * swayH));
}
#endif
`;

export const RECEIVER_WORLD = `
{
  vec4 recvWorld = vec4(transformed, 1.0);
  #ifdef USE_BATCHING
  recvWorld = batchingMatrix * recvWorld;
  #endif
  #ifdef USE_INSTANCING
  recvWorld = instanceMatrix * recvWorld;
  #endif
  vRecvWorld = (modelMatrix * recvWorld).xyz;
}
`;
