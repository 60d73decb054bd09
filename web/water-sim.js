// Shallow-water height field and caustics map, both rendered on the GPU.
//
// Exports
//   SIM                                   frozen constants (sizes, weights, damping, limits)
//   dropUV(x, z) -> [u, v] | null         base-tank x, z -> state-texture coordinate (null outside)
//   createDropQueue(limit = 8) -> {push(drop) -> bool, take() -> drop | undefined, size}
//   createWaterSim(renderer) -> {waterTexture, causticsTexture, drop, step, dispose}
//     waterTexture      current state texture (r h, g v, b dh/dx, a dh/dz), a getter
//     causticsTexture   caustics map (r intensity at the photon plane)
//     drop(x, z, radius = 0.065, strength = 0.12) -> bool   queue a drop (base-tank units)
//     step(clock, flow, amplitude)          one wave step, one normal pass, one caustics pass
//     dispose()                             frees the targets, materials and geometries
//
// Only createWaterSim touches the renderer; the rest is plain and runs in node.
import * as THREE from 'three';

import { DEPTH, LIGHT_DIR, LEVEL, WIDTH, swellTable } from './shaders.js';
import { glslFloat } from './shaders/glsl.js';

export const SIM = Object.freeze({
  width: 320,
  height: 160,
  causticsSize: 512,
  causticsGrid: 80,
  weightX: 0.372,
  weightZ: 0.093,
  damping: 0.991,
  maxHeight: 0.45,
  maxVelocity: 0.35,
  maxDrops: 8,
  warmupSteps: 12,
  warmupStride: 0.03,
  dropRadius: 0.065,
  dropStrength: 0.12,
  fallHeight: LEVEL - 0.35,
});

export function dropUV(x, z) {
  const u = x / WIDTH + 0.5;
  const v = z / DEPTH + 0.5;
  if (!Number.isFinite(u) || !Number.isFinite(v)) return null;
  if (u < 0 || u > 1 || v < 0 || v > 1) return null;
  return [u, v];
}

export function createDropQueue(limit = SIM.maxDrops) {
  const pending = [];
  return {
    push(drop) {
      if (pending.length >= limit) return false;
      pending.push(drop);
      return true;
    },
    take() {
      return pending.shift();
    },
    get size() {
      return pending.length;
    },
  };
}

const f = glslFloat;

const QUAD_VERTEX = `
varying vec2 vUv;
void main() {
  vUv = uv;
  gl_Position = vec4(position.xy, 0.0, 1.0);
}
`;

const WAVE_FRAGMENT = `
uniform sampler2D state;
uniform vec2 texel;
uniform vec4 drop;
uniform float hasDrop;
uniform float clock;
uniform float amplitude;
varying vec2 vUv;
void main() {
  vec4 c = texture(state, vUv);
  float h = c.r;
  float v = c.g;
  // Clamped edges mirror the field, so waves reflect off the glass.
  float left = texture(state, vUv - vec2(texel.x, 0.0)).r;
  float right = texture(state, vUv + vec2(texel.x, 0.0)).r;
  float down = texture(state, vUv - vec2(0.0, texel.y)).r;
  float up = texture(state, vUv + vec2(0.0, texel.y)).r;
  v += ${f(SIM.weightX)} * (left + right - 2.0 * h) + ${f(SIM.weightZ)} * (down + up - 2.0 * h);
  v *= ${f(SIM.damping)};
  h += v;
  v += (0.00028 * sin(18.5 * vUv.x - 1.9 * clock + sin(9.2 * vUv.y + 1.1 * clock))
      + 0.00020 * cos(14.0 * vUv.y + 11.0 * vUv.x - 2.4 * clock)) * amplitude;
  if (hasDrop > 0.5) {
    float d = length((vUv - drop.xy) * vec2(${f(WIDTH / DEPTH)}, 1.0)) / max(0.005, drop.z);
    if (d < 1.0) h += (0.5 + 0.5 * cos(3.14159265 * d)) * drop.w;
  }
  h = clamp(h, -${f(SIM.maxHeight)}, ${f(SIM.maxHeight)});
  v = clamp(v, -${f(SIM.maxVelocity)}, ${f(SIM.maxVelocity)});
  gl_FragColor = vec4(h, v, c.b, c.a);
}
`;

const NORMAL_FRAGMENT = `
uniform sampler2D state;
uniform vec2 texel;
varying vec2 vUv;
void main() {
  vec4 c = texture(state, vUv);
  float left = texture(state, vUv - vec2(texel.x, 0.0)).r;
  float right = texture(state, vUv + vec2(texel.x, 0.0)).r;
  float down = texture(state, vUv - vec2(0.0, texel.y)).r;
  float up = texture(state, vUv + vec2(0.0, texel.y)).r;
  gl_FragColor = vec4(c.r, c.g,
    (right - left) / (2.0 * texel.x * ${f(WIDTH)}),
    (up - down) / (2.0 * texel.y * ${f(DEPTH)}));
}
`;

const CAUSTICS_VERTEX = (() => {
  const terms = swellTable()
    .map(
      (s) =>
        `  slope += vec2(${f(s.dirX)}, ${f(s.dirZ)}) * ${f(s.k * s.amplitude * 0.82)}` +
        ` * cos(${f(s.k)} * dot(q, vec2(${f(s.dirX)}, ${f(s.dirZ)})) - flow * ${f(s.speed)});`,
    )
    .join('\n');
  return `
uniform sampler2D state;
uniform float flow;
uniform float amplitude;
varying vec2 vOld;
varying vec2 vNew;
const vec3 LIGHT = vec3(${LIGHT_DIR.map(f).join(', ')});
vec2 landing(vec3 ray, vec2 q) {
  return q + ray.xz * (${f(SIM.fallHeight)} / max(0.2, -ray.y));
}
void main() {
  vec2 q = (uv - 0.5) * vec2(${f(WIDTH)}, ${f(DEPTH)});
  vec2 slope = vec2(0.0);
${terms}
  slope += vec2(0.83, 0.56) * 0.015 * cos(dot(q, vec2(11.7, 7.9)) - 2.17 * flow);
  slope += vec2(-0.44, 0.90) * 0.013 * cos(dot(q, vec2(-7.4, 15.2)) - 2.79 * flow + 0.6);
  slope += vec2(0.59, -0.81) * 0.008 * cos(dot(q, vec2(13.2, -18.1)) - 3.41 * flow + 1.2);
  slope += vec2(0.98, 0.20) * 0.005 * cos(dot(q, vec2(28.2, 5.7)) - 3.91 * flow + 2.4);

  vec2 sim = texture(state, uv).ba;
  vec2 s = sim / (1.0 + 2.4 * length(sim));
  vec2 e = min(uv, 1.0 - uv);
  float wall = smoothstep(0.002, 0.075, min(e.x, e.y));
  vec3 n = normalize(vec3(-(0.67 * s.x + slope.x * amplitude) * wall, 1.0,
                          -(0.67 * s.y + slope.y * amplitude) * wall));

  // Positions are kept relative to the flat-water landing point, so the map
  // stays covered to its borders (the wall fade pins the edge vertices).
  vec2 flat_ = landing(refract(LIGHT, vec3(0.0, 1.0, 0.0), 1.0 / 1.333), q);
  vec2 bent = landing(refract(LIGHT, n, 1.0 / 1.333), q);
  vOld = q;
  vNew = q + (bent - flat_);
  gl_Position = vec4(vNew / vec2(${f(WIDTH / 2)}, ${f(DEPTH / 2)}), 0.0, 1.0);
}
`;
})();

const CAUSTICS_FRAGMENT = `
varying vec2 vOld;
varying vec2 vNew;
void main() {
  vec2 ox = dFdx(vOld);
  vec2 oy = dFdy(vOld);
  vec2 nx = dFdx(vNew);
  vec2 ny = dFdy(vNew);
  float oldArea = abs(ox.x * oy.y - ox.y * oy.x);
  float newArea = abs(nx.x * ny.y - nx.y * ny.x);
  float ratio = oldArea / max(newArea + 0.15 * oldArea, 1e-6);
  float focus = max(0.0, ratio - 0.72);
  float intensity = 0.91 * (1.0 - exp(-0.66 * pow(focus, 1.5)));
  gl_FragColor = vec4(intensity, intensity, intensity, 1.0);
}
`;

function halfFloatTarget(width, height) {
  return new THREE.WebGLRenderTarget(width, height, {
    type: THREE.HalfFloatType,
    format: THREE.RGBAFormat,
    minFilter: THREE.LinearFilter,
    magFilter: THREE.LinearFilter,
    wrapS: THREE.ClampToEdgeWrapping,
    wrapT: THREE.ClampToEdgeWrapping,
    depthBuffer: false,
    stencilBuffer: false,
    generateMipmaps: false,
  });
}

export function createWaterSim(renderer) {
  const texel = new THREE.Vector2(1 / SIM.width, 1 / SIM.height);
  // The wave pass writes b, the normal pass writes a back: a always holds the
  // current state.
  const a = halfFloatTarget(SIM.width, SIM.height);
  const b = halfFloatTarget(SIM.width, SIM.height);
  const caustics = halfFloatTarget(SIM.causticsSize, SIM.causticsSize);
  const queue = createDropQueue(SIM.maxDrops);

  const camera = new THREE.OrthographicCamera(-1, 1, 1, -1, 0, 1);
  const quad = new THREE.PlaneGeometry(2, 2);

  const waveMaterial = new THREE.ShaderMaterial({
    uniforms: {
      state: { value: null },
      texel: { value: texel },
      drop: { value: new THREE.Vector4() },
      hasDrop: { value: 0 },
      clock: { value: 0 },
      amplitude: { value: 0 },
    },
    vertexShader: QUAD_VERTEX,
    fragmentShader: WAVE_FRAGMENT,
    depthTest: false,
    depthWrite: false,
  });
  const normalMaterial = new THREE.ShaderMaterial({
    uniforms: { state: { value: null }, texel: { value: texel } },
    vertexShader: QUAD_VERTEX,
    fragmentShader: NORMAL_FRAGMENT,
    depthTest: false,
    depthWrite: false,
  });
  const causticsMaterial = new THREE.ShaderMaterial({
    uniforms: { state: { value: a.texture }, flow: { value: 0 }, amplitude: { value: 0 } },
    vertexShader: CAUSTICS_VERTEX,
    fragmentShader: CAUSTICS_FRAGMENT,
    blending: THREE.AdditiveBlending,
    depthTest: false,
    depthWrite: false,
    side: THREE.DoubleSide,
  });

  const passScene = new THREE.Scene();
  const passMesh = new THREE.Mesh(quad, waveMaterial);
  passMesh.frustumCulled = false;
  passScene.add(passMesh);

  const causticsScene = new THREE.Scene();
  const grid = new THREE.Mesh(new THREE.PlaneGeometry(2, 2, SIM.causticsGrid, SIM.causticsGrid), causticsMaterial);
  grid.frustumCulled = false;
  causticsScene.add(grid);

  const savedColor = new THREE.Color();

  function withRenderer(body) {
    const target = renderer.getRenderTarget();
    renderer.getClearColor(savedColor);
    const alpha = renderer.getClearAlpha();
    const autoClear = renderer.autoClear;
    renderer.autoClear = false;
    try {
      body();
    } finally {
      renderer.setRenderTarget(target);
      renderer.setClearColor(savedColor, alpha);
      renderer.autoClear = autoClear;
    }
  }

  function pass(material, target) {
    passMesh.material = material;
    renderer.setRenderTarget(target);
    renderer.render(passScene, camera);
  }

  // The caustics are drawn afresh from the current state each time, so a
  // step whose caustics nobody sees may leave them out.
  function advance(clock, flow, amplitude, caustic = true) {
    const next = queue.take();
    waveMaterial.uniforms.hasDrop.value = next ? 1 : 0;
    if (next) waveMaterial.uniforms.drop.value.set(next[0], next[1], next[2], next[3]);
    waveMaterial.uniforms.state.value = a.texture;
    waveMaterial.uniforms.clock.value = clock;
    waveMaterial.uniforms.amplitude.value = amplitude;
    pass(waveMaterial, b);

    normalMaterial.uniforms.state.value = b.texture;
    pass(normalMaterial, a);
    if (!caustic) return;

    causticsMaterial.uniforms.flow.value = flow;
    causticsMaterial.uniforms.amplitude.value = amplitude;
    renderer.setRenderTarget(caustics);
    renderer.setClearColor(0x000000, 0);
    renderer.clear(true, false, false);
    renderer.render(causticsScene, camera);
  }

  function step(clock, flow, amplitude) {
    withRenderer(() => advance(Number(clock) || 0, Number(flow) || 0, Number(amplitude) || 0));
  }

  function drop(x, z, radius = SIM.dropRadius, strength = SIM.dropStrength) {
    const uv = dropUV(x, z);
    // A non-finite radius or strength would poison the field for good.
    if (!uv || !Number.isFinite(radius) || !Number.isFinite(strength)) return false;
    return queue.push([uv[0], uv[1], radius, strength]);
  }

  withRenderer(() => {
    renderer.setClearColor(0x000000, 0);
    for (const target of [a, b, caustics]) {
      renderer.setRenderTarget(target);
      renderer.clear(true, false, false);
    }
    for (let i = 0; i < SIM.warmupSteps; i += 1) {
      const t = SIM.warmupStride * i;
      advance(t, t, 1, i === SIM.warmupSteps - 1);
    }
  });

  return {
    get waterTexture() {
      return a.texture;
    },
    causticsTexture: caustics.texture,
    drop,
    step,
    dispose() {
      for (const target of [a, b, caustics]) target.dispose();
      for (const material of [waveMaterial, normalMaterial, causticsMaterial]) material.dispose();
      quad.dispose();
      grid.geometry.dispose();
    },
  };
}
