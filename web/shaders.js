// The shared tank materials and the swell table, with the base tank sizes.
//
// Exports
//   WIDTH, DEPTH, HEIGHT, LEVEL      base (mini) tank, world units (from aquarium/tiers.js)
//   swells                           frozen [dirX, dirZ, k, amplitude, speed] x 4 (raw directions)
//   swellTable()                     frozen swells with unit directions
//   LIGHT_DIR                        frozen unit vector of the sun ray into the water
//   U_DEFAULTS                       frozen default values of the shared uniform record
//   sharedUniforms(values?)          fresh shared record U: {name: {value}} for every U member
//   waveGLSL                         GLSL text: waterField(q, out normal, out wall)
//   photonGLSL                       GLSL text: photonUv(worldPoint), mirrored caustic-map coordinate
//   surface(U, envCube, refractionTarget) -> ShaderMaterial  water surface
//   glass(U, envCube, mirror?) -> ShaderMaterial             glass pane
//   panel(U) -> ShaderMaterial                               frosted panel
//   shaft(U) -> ShaderMaterial                               light shaft
//   receiver(material, U, {foliage, prop, sway}) -> material patched lit material
//   setEnvironment(material, envCube)                        swap the cube of a surface/glass
//
// U members read by each factory (uniform objects are shared, never copied):
//   surface  flow amplitude waterSimTex wetReflect tankWidth tankDepth tankLevel tankScale
//            ledStrength envPower lampY lampZ lightTint waterHue [orbitOptics]
//   glass    envPower wetReflect tankLevel lightTint waterHue [orbitOptics]
//   panel    clockTime causticsTex tankLevel tankScale ledStrength lightTint panelHigh panelLow
//   shaft    flow clockTime amplitude waterSimTex causticsTex rays tankLevel tankScale
//            ledStrength lightTint waterHue
//   receiver flow clockTime amplitude causticsTex caustic tankWidth tankDepth tankLevel
//            tankScale ledStrength lampY lampZ lightTint waterHue causticTint
// When U has no orbitOptics entry, surface and glass get their own
// material.uniforms.orbitOptics ({value: 0}); the scene sets it per tier.
//
// Shaders are GLSL ES 3.00 (three's ShaderMaterial on WebGL 2 adds the version
// line and maps gl_FragColor); nothing here touches WebGL until first render.
import * as THREE from 'three';
import { BASE } from './aquarium/tiers.js';

export const WIDTH = BASE.width;
export const DEPTH = BASE.depth;
export const HEIGHT = BASE.height;
export const LEVEL = BASE.level;

export const swells = Object.freeze([
  Object.freeze([0.92, 0.39, 2.85, 0.022, 1.8]),
  Object.freeze([-0.36, 0.93, 4.9, 0.015, 2.3]),
  Object.freeze([0.28, -0.96, 8.1, 0.007, 2.9]),
  Object.freeze([0.78, -0.62, 13.6, 0.0028, 3.55]),
]);

export function swellTable() {
  return Object.freeze(
    swells.map(([x, z, k, amplitude, speed]) => {
      const len = Math.hypot(x, z);
      return Object.freeze({ dirX: x / len, dirZ: z / len, k, amplitude, speed });
    }),
  );
}

export const LIGHT_DIR = Object.freeze(
  (() => {
    const len = Math.hypot(0.16, -1, 0.12);
    return [0.16 / len, -1 / len, 0.12 / len];
  })(),
);

// Defaults of the shared record for the mini tank under the day scene.
export const U_DEFAULTS = Object.freeze({
  flow: 0,
  clockTime: 0,
  amplitude: 0.33,
  waterSimTex: null,
  causticsTex: null,
  caustic: 2,
  rays: 2,
  wetReflect: 2,
  tankWidth: WIDTH,
  tankDepth: DEPTH,
  tankLevel: LEVEL,
  tankScale: Object.freeze([1, 1, 1]),
  ledStrength: 1.18,
  envPower: 0.86,
  lampY: HEIGHT + 0.092,
  lampZ: -DEPTH / 2 + 0.22,
  lightTint: 0xfff6e2,
  waterHue: 0x4bbca8,
  causticTint: 0xfff3d4,
  panelHigh: 0x326f8f,
  panelLow: 0xcbeee0,
  roomColor: 0x222f34,
});

const COLOR_MEMBERS = Object.freeze(['lightTint', 'waterHue', 'causticTint', 'panelHigh', 'panelLow', 'roomColor']);

export function sharedUniforms(values = {}) {
  const merged = { ...U_DEFAULTS, ...values };
  const U = {};
  for (const [name, value] of Object.entries(merged)) {
    if (COLOR_MEMBERS.includes(name)) U[name] = { value: new THREE.Color(value) };
    else if (name === 'tankScale') U[name] = { value: new THREE.Vector3(...value) };
    else U[name] = { value };
  }
  return U;
}

const GLSL_TYPES = Object.freeze({
  flow: 'float',
  clockTime: 'float',
  amplitude: 'float',
  waterSimTex: 'sampler2D',
  causticsTex: 'sampler2D',
  caustic: 'float',
  rays: 'float',
  wetReflect: 'float',
  tankWidth: 'float',
  tankDepth: 'float',
  tankLevel: 'float',
  tankScale: 'vec3',
  ledStrength: 'float',
  envPower: 'float',
  lampY: 'float',
  lampZ: 'float',
  lightTint: 'vec3',
  waterHue: 'vec3',
  causticTint: 'vec3',
  panelHigh: 'vec3',
  panelLow: 'vec3',
  roomColor: 'vec3',
  orbitOptics: 'float',
});

const declare = (names) => names.map((n) => `uniform ${GLSL_TYPES[n]} ${n};`).join('\n');

function pick(U, names) {
  const out = {};
  for (const name of names) {
    if (!U[name]) throw new Error(`shared uniform ${name} is missing`);
    out[name] = U[name];
  }
  return out;
}

const f = (v) => {
  const s = String(v);
  return s.includes('.') || s.includes('e') ? s : `${s}.0`;
};

const SWELL_CONSTANTS = (() => {
  const rows = swellTable().map((s) => `vec4(${f(s.dirX)}, ${f(s.dirZ)}, ${f(s.k)}, ${f(s.amplitude)})`);
  const speeds = swellTable().map((s) => f(s.speed));
  return [
    `const float TANK_W = ${f(WIDTH)};`,
    `const float TANK_D = ${f(DEPTH)};`,
    `const float TANK_H = ${f(HEIGHT)};`,
    `const float TANK_LEVEL = ${f(LEVEL)};`,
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

// World point -> mirrored caustic-map coordinate. Needs tankScale declared.
export const photonGLSL = `
vec2 photonPlane(vec3 p) {
  return p.xz + vec2(0.12, 0.09) * (p.y - 0.35 * tankScale.y);
}
vec2 photonMirror(vec2 uv) {
  return abs(fract(uv * 0.5 + 0.5) * 2.0 - 1.0);
}
vec2 photonUv(vec3 p) {
  return photonMirror(photonPlane(p) / vec2(4.8, 4.6) + 0.5);
}
`;

const OUTPUT_CHUNKS = `
  #include <tonemapping_fragment>
  #include <colorspace_fragment>
`;

function cubeTexture(envCube) {
  return envCube && envCube.isWebGLCubeRenderTarget ? envCube.texture : envCube || null;
}

// Cube render targets are stored unflipped; loaded cube maps need x mirrored.
function envFlip(texture) {
  return texture && texture.isCubeTexture && !texture.isRenderTargetTexture ? -1 : 1;
}

export function setEnvironment(material, envCube) {
  const texture = cubeTexture(envCube);
  material.uniforms.envCube.value = texture;
  material.uniforms.envFlip.value = envFlip(texture);
}

function optics(U) {
  return U.orbitOptics || { value: 0 };
}

const SURFACE_U = Object.freeze([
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

const SURFACE_VERTEX = `
${declare(['waterSimTex', 'flow', 'amplitude', 'tankScale'])}
${waveGLSL}
varying vec2 vQ;
varying vec3 vWorld;
varying vec3 vView;
void main() {
  // The field lives in base-tank units: undo the tier scale of the (centred)
  // tank, so any flat plane at the water level works, however it is oriented.
  vec4 world = modelMatrix * vec4(position, 1.0);
  vec2 q = world.xz / tankScale.xz;
  vec3 n;
  float wall;
  vec3 d = waterField(q, n, wall);
  vQ = q;
  world.xyz += d * tankScale;
  vWorld = world.xyz;
  vec4 view = viewMatrix * world;
  vView = view.xyz;
  gl_Position = projectionMatrix * view;
}
`;

const SURFACE_FRAGMENT = `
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

// Water surface: any flat plane at the water level covering the tank (world
// x, z divided by tankScale give the base-tank point). Reads the refraction
// target's colour and depth texture and three's own projection matrix.
export function surface(U, envCube, refractionTarget) {
  const texture = cubeTexture(envCube);
  return new THREE.ShaderMaterial({
    name: 'water-surface',
    uniforms: {
      ...pick(U, SURFACE_U),
      orbitOptics: optics(U),
      envCube: { value: texture },
      envFlip: { value: envFlip(texture) },
      refractionMap: { value: refractionTarget ? refractionTarget.texture : null },
      refractionDepth: { value: refractionTarget ? refractionTarget.depthTexture : null },
      // Kept for callers that hand over the planes; the depth is linearised
      // from the projection matrix itself, so they never go stale.
      cameraNear: { value: 0.08 },
      cameraFar: { value: 95 },
    },
    vertexShader: SURFACE_VERTEX,
    fragmentShader: SURFACE_FRAGMENT,
    side: THREE.DoubleSide,
  });
}

const GLASS_U = Object.freeze(['envPower', 'wetReflect', 'tankLevel', 'lightTint', 'waterHue']);

const WORLD_VERTEX = `
varying vec3 vWorld;
varying vec3 vNormal;
varying vec2 vUv;
void main() {
  vUv = uv;
  vec4 world = modelMatrix * vec4(position, 1.0);
  vWorld = world.xyz;
  vNormal = normalize(transpose(inverse(mat3(modelMatrix))) * normal);
  gl_Position = projectionMatrix * viewMatrix * world;
}
`;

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
    const float critical = ${f(Math.sqrt(1 - 1 / 1.333 ** 2))};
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

const PANEL_U = Object.freeze(['clockTime', 'causticsTex', 'tankLevel', 'tankScale', 'ledStrength', 'lightTint', 'panelHigh', 'panelLow']);

const PANEL_FRAGMENT = `
${declare(PANEL_U)}
${SWELL_CONSTANTS}
${photonGLSL}
varying vec3 vWorld;
varying vec3 vNormal;
varying vec2 vUv;
void main() {
  float height = TANK_H * tankScale.y;
  float y = clamp(vWorld.y / height, 0.0, 1.0);
  vec3 bottom = mix(panelHigh * 0.54, panelLow, 0.13);
  vec3 middle = mix(panelLow, panelHigh, 0.58);
  vec3 shade = y < 0.5
    ? mix(bottom, middle, smoothstep(0.0, 0.5, y))
    : mix(middle, panelHigh, smoothstep(0.5, 0.94, y));
  vec2 c = vUv * (1.0 - vUv);
  float vignette = mix(0.74, 1.0, pow(clamp(16.0 * c.x * c.y, 0.0, 1.0), 0.22));

  float rim = exp(-pow((vWorld.y - tankLevel) / (0.22 * tankScale.y), 2.0));
  float depthFraction = clamp((tankLevel - vWorld.y) / tankLevel, 0.0, 1.0);
  float clarity = exp(-2.9 * depthFraction);
  float echoY = mix(tankLevel, 0.35 * tankScale.y, depthFraction) + 0.12 * sin(0.21 * clockTime + 0.7 * vWorld.x);
  float echo = (
    texture(causticsTex, photonUv(vec3(vWorld.x - 0.21, echoY, vWorld.z))).r +
    texture(causticsTex, photonUv(vec3(vWorld.x, echoY + 0.05, vWorld.z))).r +
    texture(causticsTex, photonUv(vec3(vWorld.x + 0.23, echoY - 0.04, vWorld.z))).r) / 3.0;
  vec3 led = mix(panelHigh, lightTint, 0.29) * ledStrength
    * (0.064 * rim + 0.13 * rim * echo + 0.036 * clarity) * vignette;
  gl_FragColor = vec4(shade * vignette + led, 1.0);
  ${OUTPUT_CHUNKS}
}
`;

// Frosted panel behind (or beside) the water. The scene picks the side.
export function panel(U) {
  return new THREE.ShaderMaterial({
    name: 'frosted-panel',
    uniforms: pick(U, PANEL_U),
    vertexShader: WORLD_VERTEX,
    fragmentShader: PANEL_FRAGMENT,
  });
}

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

const RECEIVER_VERTEX_U = Object.freeze(['flow', 'clockTime', 'amplitude']);
const RECEIVER_FRAGMENT_U = Object.freeze([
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

const RECEIVER_VERTEX_HEAD = `
${declare(RECEIVER_VERTEX_U)}
uniform float swayBase;
uniform float swayHeight;
uniform float swayStrength;
varying vec3 vRecvWorld;
`;

const RECEIVER_SWAY = `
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

const RECEIVER_WORLD = `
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

const RECEIVER_FRAGMENT_HEAD = `
${declare(RECEIVER_FRAGMENT_U.filter((n) => !['flow', 'clockTime'].includes(n)))}
${declare(['flow', 'clockTime'])}
varying vec3 vRecvWorld;
${photonGLSL}
float recvHash(vec2 c) {
  return fract(sin(dot(c, vec2(127.1, 311.7))) * 43758.5453);
}
`;

const RECEIVER_LIGHT = `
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

// Adds water absorption, caustics and (optionally) sway to a lit three
// material, in place. sway = {base, height, strength} in the object's units;
// its values live in material.userData.receiver and may be changed later.
export function receiver(material, U, options = {}) {
  const foliage = Boolean(options.foliage);
  const prop = Boolean(options.prop);
  const sway = options.sway || null;
  const swayUniforms = {
    swayBase: { value: sway ? Number(sway.base) || 0 : 0 },
    swayHeight: { value: sway ? Number(sway.height) || 1 : 1 },
    swayStrength: { value: sway ? Number(sway.strength) || 0 : 0 },
  };
  const shared = { ...pick(U, RECEIVER_VERTEX_U), ...pick(U, RECEIVER_FRAGMENT_U) };
  const flags = [foliage ? '#define RECEIVER_FOLIAGE' : '', prop ? '#define RECEIVER_PROP' : '', sway ? '#define RECEIVER_SWAY' : ''].join('\n');
  const key = `receiver:${foliage ? 1 : 0}${prop ? 1 : 0}${sway ? 1 : 0}`;

  material.onBeforeCompile = (shader) => {
    Object.assign(shader.uniforms, shared, swayUniforms);
    shader.vertexShader = `${flags}\n${shader.vertexShader}`
      .replace('#include <common>', `#include <common>\n${RECEIVER_VERTEX_HEAD}`)
      .replace('#include <begin_vertex>', `#include <begin_vertex>\n${RECEIVER_SWAY}`)
      .replace('#include <project_vertex>', `#include <project_vertex>\n${RECEIVER_WORLD}`);
    shader.fragmentShader = `${flags}\n${shader.fragmentShader}`
      .replace('#include <common>', `#include <common>\n${RECEIVER_FRAGMENT_HEAD}`)
      .replace('#include <opaque_fragment>', `${RECEIVER_LIGHT}\n#include <opaque_fragment>`);
  };
  material.customProgramCacheKey = () => key;
  material.userData.receiver = swayUniforms;
  material.needsUpdate = true;
  return material;
}
