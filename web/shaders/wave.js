// Tank chunk: the water field (waveGLSL) over the swell constants.
import { glslFloat } from './glsl.js';
import { WIDTH, DEPTH, HEIGHT, LEVEL, swellTable } from './tank.js';

export const SWELL_CONSTANTS = (() => {
  const rows = swellTable().map((s) => `vec4(${glslFloat(s.dirX)}, ${glslFloat(s.dirZ)}, ${glslFloat(s.k)}, ${glslFloat(s.amplitude)})`);
  const speeds = swellTable().map((s) => glslFloat(s.speed));
  return [
    `const float TANK_W = ${glslFloat(WIDTH)};`,
    `const float TANK_D = ${glslFloat(DEPTH)};`,
    `const float TANK_H = ${glslFloat(HEIGHT)};`,
    `const float TANK_LEVEL = ${glslFloat(LEVEL)};`,
    `const vec4 SWELL[4] = vec4[4](${rows.join(', ')});`,
    `const float SWELL_SPEED[4] = float[4](${speeds.join(', ')});`,
  ].join('\n');
})();

// Water field at surface point q (base-tank x, z). Needs the uniforms
// waterSimTex, flow and amplitude declared before it. Returns the displacement
// of (q.x, 0, q.y); fieldNormal is in base-tank space, wall the distance of q
// to the nearest side wall.
export const waveGLSL = `
${SWELL_CONSTANTS}
vec3 waterField(vec2 q, out vec3 fieldNormal, out float wall) {
  vec3 p = vec3(0.0);
  vec3 dx = vec3(0.0);
  vec3 dz = vec3(0.0);
  for (int i = 0; i < 4; i++) {
    vec4 s = SWELL[i];
    float a = s.w * amplitude;
    float ph = s.z * dot(s.xy, q) - flow * SWELL_SPEED[i];
    float c = cos(ph);
    float sn = sin(ph);
    p += vec3(s.x * 0.52 * a * c, a * sn, s.y * 0.52 * a * c);
    vec3 dph = vec3(-s.x * 0.52 * a * sn, a * c, -s.y * 0.52 * a * sn) * s.z;
    dx += dph * s.x;
    dz += dph * s.y;
  }
  vec2 simUv = clamp(q / vec2(TANK_W, TANK_D) + 0.5, 0.003, 0.997);
  vec4 sim = texture(waterSimTex, simUv);
  p.y += sim.r * 0.46;
  dx.y += sim.b * 0.46;
  dz.y += sim.a * 0.46;

  // Fade to rest at the glass, keeping the tangents consistent with the taper.
  float wx = 0.5 * TANK_W - abs(q.x);
  float wz = 0.5 * TANK_D - abs(q.y);
  wall = max(0.0, min(wx, wz));
  vec2 dWall = wx < wz ? vec2(-sign(q.x), 0.0) : vec2(0.0, -sign(q.y));
  float tw = clamp(wall / 0.26, 0.0, 1.0);
  float taper = tw * tw * (3.0 - 2.0 * tw);
  float dTaper = 6.0 * tw * (1.0 - tw) / 0.26;
  dx = dx * taper + p * (dTaper * dWall.x);
  dz = dz * taper + p * (dTaper * dWall.y);
  p *= taper;
  float meniscus = 0.030 * exp(-36.0 * wall);
  p.y += meniscus;
  dx.y += -36.0 * meniscus * dWall.x;
  dz.y += -36.0 * meniscus * dWall.y;

  vec3 tx = vec3(1.0, 0.0, 0.0) + dx;
  vec3 tz = vec3(0.0, 0.0, 1.0) + dz;
  fieldNormal = normalize(cross(tz, tx));
  return p;
}
`;
