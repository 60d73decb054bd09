// Tank chunks receiver() patches into the fragment program of three's lit
// materials: the U members and the water light.
import { RECEIVER_HASH } from './noise.js';
import { photonGLSL } from './photon.js';
import { declare } from './uniforms.js';

export const RECEIVER_FRAGMENT_U = Object.freeze([
  'flow',
  'clockTime',
  'causticsTex',
  'caustic',
  'tankWidth',
  'tankDepth',
  'tankLevel',
  'tankScale',
  'ledStrength',
  'lampY',
  'lampZ',
  'lightTint',
  'waterHue',
  'causticTint',
]);

export const RECEIVER_FRAGMENT_HEAD = `
${declare(RECEIVER_FRAGMENT_U.filter((n) => !['flow', 'clockTime'].includes(n)))}
${declare(['flow', 'clockTime'])}
varying vec3 vRecvWorld;
${photonGLSL}
${RECEIVER_HASH}
`;

export const RECEIVER_LIGHT = `
{
  vec3 pw = vRecvWorld;
  float submerged = 1.0 - smoothstep(tankLevel - 0.035, tankLevel + 0.014, pw.y);
  float depth = max(0.0, tankLevel - pw.y);
  vec3 absorb = exp(-vec3(0.053, 0.022, 0.012) * depth);
  outgoingLight = mix(outgoingLight, outgoingLight * absorb + waterHue * 0.07 * (1.0 - absorb), submerged);

  vec2 plane = photonPlane(pw);
  vec2 uv = plane / vec2(4.8, 4.6) + 0.5;
  vec2 chroma = vec2(0.0010, 0.0007) * (1.0 + 0.08 * depth);
  vec3 light = vec3(
    texture(causticsTex, photonMirror(uv + chroma)).r,
    texture(causticsTex, photonMirror(uv)).r,
    texture(causticsTex, photonMirror(uv - chroma)).r);
  float ridgeA = 0.5 + 0.5 * cos(18.0 * dot(plane, vec2(0.80, 0.60)) + 1.7 * flow);
  float ridgeB = 0.5 + 0.5 * cos(27.0 * dot(plane, vec2(-0.55, 0.83)) - 2.1 * flow);
  light *= 0.80 + 0.40 * ridgeA * ridgeB;
  #if !defined(RECEIVER_PROP) && !defined(RECEIVER_FOLIAGE)
  vec2 grain = floor(plane * 96.0);
  float seed = recvHash(grain);
  float sparkle = step(0.982, seed) * (0.5 + 0.5 * sin(3.3 * clockTime + 40.0 * seed));
  light += sparkle * 0.55 * dot(light, vec3(0.3333));
  #endif

  vec2 rel = pw.xz / (0.5 * vec2(tankWidth, tankDepth));
  float spread = (1.0 - 0.38 * smoothstep(0.25, 1.25, length(rel))) * exp(-0.045 * depth);
  vec3 worldNormal = inverseTransformDirection(normal, viewMatrix);
  vec3 toLamp = normalize(vec3(0.0, lampY, lampZ) - pw);
  float facing = clamp(dot(worldNormal, toLamp), 0.0, 1.0);
  #if defined(RECEIVER_PROP) || defined(RECEIVER_FOLIAGE)
  const float gain = 1.46;
  #else
  const float gain = 1.92;
  #endif
  outgoingLight += light * causticTint * diffuseColor.rgb
    * (caustic * ledStrength * spread * facing * gain * submerged);
  #ifdef RECEIVER_FOLIAGE
  vec3 viewDir = normalize(cameraPosition - pw);
  float back = pow(1.0 - abs(dot(worldNormal, viewDir)), 2.0);
  outgoingLight += diffuseColor.rgb * lightTint * (0.10 * back * ledStrength * submerged);
  #endif
}
`;
