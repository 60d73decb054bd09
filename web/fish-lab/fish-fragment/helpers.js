// Fish fragment chunk: constants, noise, colour conversions and the shoulder.
import { glslFloat } from '../../shaders/glsl.js';
import { ARITHMETIC_NOISE_2D } from '../../shaders/noise.js';
import { SHOULDER_KNEE } from './tables.js';

export const HELPERS = /* glsl */ `
const float PI = 3.14159265;
const float TAU = 6.2831853;

float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

// Channels above the knee are compressed towards 1.2, so a lit ink never
// reaches the bloom threshold.
vec3 shoulder(vec3 c) {
  vec3 over = max(c - ${glslFloat(SHOULDER_KNEE)}, 0.0);
  return min(c, vec3(${glslFloat(SHOULDER_KNEE)})) + 0.46 * (1.0 - exp(-over / 0.46));
}

${ARITHMETIC_NOISE_2D}

vec3 rgb2hsv(vec3 c) {
  vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
  vec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));
  vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
  float d = q.x - min(q.w, q.y);
  return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + 1e-10)), d / (q.x + 1e-10), q.x);
}
vec3 hsv2rgb(vec3 c) {
  vec3 p = abs(fract(c.xxx + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
  return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}
vec3 toLinear(vec3 c) { return pow(c, vec3(2.2)); }
`;
