// Vertex programs of the fish bodies, for THREE.ShaderMaterial with the
// default GLSL version (three adds "#version 300 es" on WebGL 2 and maps
// attribute/varying); the fragment program follows the same convention.
//
// The varyings handed to the fragment program (fish-fragment.js) are the
// table of fish-varyings.js.
//
// Positions are computed in world space directly: the mesh transform is not
// applied (the mesh sits at the sheet centre only for transparent sorting).
//
// Spine path conventions (ecology's ribbonPose reproduces them on the CPU):
//   envelope(t) = 0.08 + 0.28 t + 0.64 t^2
//   wave phase  = uPhase - uWaveNumber * t
//   relative y  = skin y / uBodyHeight (-0.5 belly .. 0.5 back, so the back flutters most)
//   wave y      = L * 0.070 * envelope(t) * sin(phase - 1.05) * (0.80 + 0.65 thrust + 3.4 impulse), along up
//   flutter     = sin(phase + 2 rel y) * uFinFlutter * smoothstep(0.50, 0.98, t) * L * (0.65 + thrust) * (0.35 + rel y),
//                 along the side normal (cross(tangent, up))
//   Catmull-Rom through the nine nodes at u = 8 t, end points extrapolated
//   (p(-1) = 2 p0 - p1, p(9) = 2 p8 - p7).

// The body strip's vertex columns from snout to tail: the sheet path keeps one
// uniform per column, and ecology's ribbonPose samples the spine path at them.
import { varyingDeclarations } from './fish-varyings.js';

export const PAPER_COLUMNS = 49;
export const SPINE_NODES = 9;

const COMMON = /* glsl */ `
attribute vec3 aSkin;

uniform float uTime;
uniform float uPhase;
uniform float uThrust;
uniform float uBodyLen;
uniform float uBodyHeight;
uniform float uWaveNumber;
uniform float uImpulse;
uniform float uFinFlutter;

${varyingDeclarations('vertex')}

void fishRelief(float t, float skinY, float slope) {
#ifdef DRAW_INK
  vSlope = slope;
  vBend = (t - 0.45) * 0.28 + slope * (0.22 + 0.31 * t);
  vCrown = clamp(skinY / max(uBodyHeight, 1e-4), -0.6, 0.6) * 0.74;
#else
  vSlope = 0.0;
  vBend = 0.0;
  vCrown = 0.0;
#endif
}
`;

const PAPER = /* glsl */ `
uniform vec2 uPaperColumns[${PAPER_COLUMNS}];
uniform vec3 uPaperCenter;
uniform vec3 uPaperRight;
uniform vec3 uPaperUp;
uniform vec3 uPaperNormal;

vec2 paperColumn(int j) {
  return uPaperColumns[clamp(j, 0, ${PAPER_COLUMNS - 1})];
}

// Columns past either end (the ink margin ring) continue along the tangent
// of the last two columns, so the halo follows the bent sheet.
vec2 paperColumnExtended(int j) {
  if (j < 0) {
    vec2 a = paperColumn(0);
    return a + (a - paperColumn(1)) * float(-j);
  }
  if (j > ${PAPER_COLUMNS - 1}) {
    vec2 b = paperColumn(${PAPER_COLUMNS - 1});
    return b + (b - paperColumn(${PAPER_COLUMNS - 2})) * float(j - ${PAPER_COLUMNS - 1});
  }
  return paperColumn(j);
}

void main() {
  float t = aSkin.x;
  float skinY = aSkin.y;
  int j = int(floor(t * ${PAPER_COLUMNS - 1}.0 + 0.5));
#ifdef DRAW_INK
  vec2 column = paperColumnExtended(j);
#else
  vec2 column = paperColumn(j);
#endif
  vec2 tangent = paperColumn(j + 1) - paperColumn(j - 1);
  float slope = clamp(tangent.y / max(abs(tangent.x), 1e-5), -1.0, 1.0);

  vec3 world = uPaperCenter + uPaperRight * column.x + uPaperUp * (skinY + column.y);

  vUv = uv;
  vSkin = aSkin;
  vBodyT = t;
  vWorldPos = world;
  vNormal = normalize(uPaperNormal);
  vFin = smoothstep(0.6, 1.0, t);
  fishRelief(t, skinY, slope);
  gl_Position = projectionMatrix * viewMatrix * vec4(world, 1.0);
}
`;

const SPINE = /* glsl */ `
uniform vec3 uSpinePos[${SPINE_NODES}];
uniform vec3 uSpineUp[${SPINE_NODES}];

vec3 spineNode(int i) {
  if (i < 0) return 2.0 * uSpinePos[0] - uSpinePos[1];
  if (i > ${SPINE_NODES - 1}) return 2.0 * uSpinePos[${SPINE_NODES - 1}] - uSpinePos[${SPINE_NODES - 2}];
  return uSpinePos[i];
}

float waveEnvelope(float t) {
  return 0.08 + 0.28 * t + 0.64 * t * t;
}

void main() {
  float t = clamp(aSkin.x, 0.0, 1.0);
  float skinY = aSkin.y;
  float u = t * ${SPINE_NODES - 1}.0;
  int i = int(min(floor(u), ${SPINE_NODES - 2}.0));
  float f = u - float(i);

  vec3 p0 = spineNode(i - 1);
  vec3 p1 = spineNode(i);
  vec3 p2 = spineNode(i + 1);
  vec3 p3 = spineNode(i + 2);
  float f2 = f * f;
  float f3 = f2 * f;
  vec3 pos = 0.5 * ((2.0 * p1) + (-p0 + p2) * f + (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * f2 + (-p0 + 3.0 * p1 - 3.0 * p2 + p3) * f3);
  vec3 tangent = 0.5 * ((-p0 + p2) + 2.0 * (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * f + 3.0 * (-p0 + 3.0 * p1 - 3.0 * p2 + p3) * f2);
  if (dot(tangent, tangent) < 1e-10) tangent = p1 - p2;
  if (dot(tangent, tangent) < 1e-10) tangent = vec3(-1.0, 0.0, 0.0);
  tangent = normalize(tangent);

  vec3 up = mix(uSpineUp[i], uSpineUp[i + 1], f);
  up = up - tangent * dot(up, tangent);
  if (dot(up, up) < 1e-10) up = vec3(0.0, 1.0, 0.0);
  up = normalize(up);
  vec3 side = cross(tangent, up);
  if (dot(side, side) < 1e-10) side = vec3(0.0, 0.0, 1.0);
  side = normalize(side);

  float phase = uPhase - uWaveNumber * t;
  float relY = skinY / max(uBodyHeight, 1e-4);
  float waveY = uBodyLen * 0.070 * waveEnvelope(t) * sin(phase - 1.05) * (0.80 + 0.65 * uThrust + 3.4 * uImpulse);
  float flutter = sin(phase + 2.0 * relY) * uFinFlutter * smoothstep(0.50, 0.98, t) * uBodyLen * (0.65 + uThrust) * (0.35 + relY);

  vec3 world = pos + up * (skinY + waveY) + side * flutter;

  vUv = uv;
  vSkin = aSkin;
  vBodyT = t;
  vWorldPos = world;
  vNormal = side;
  vFin = smoothstep(0.6, 1.0, t);
  fishRelief(t, skinY, 0.0);
  gl_Position = projectionMatrix * viewMatrix * vec4(world, 1.0);
}
`;

// One source; the PAPER_CAMERA define picks the sheet path.
export const FISH_VERTEX_SHADER = `${COMMON}
#ifdef PAPER_CAMERA
${PAPER}
#else
${SPINE}
#endif
`;

// The vertex program for a set of flags; the defines themselves are set on
// the material, so the source is the same for every variant.
export function fishVertexShader() {
  return FISH_VERTEX_SHADER;
}
