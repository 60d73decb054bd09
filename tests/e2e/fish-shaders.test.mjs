// The fish fragment program in headless Chromium (software WebGL 2):
// every variant compiles and links with the fish vertex program, and a quad
// per ink drawn from a synthetic skin is lit, keeps the drawing's outlines
// and eyes, stays below the bloom threshold and shows its halo only where
// the inks allow it.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, startHost } from '../support/harness.mjs';
import { buildDir } from '../support/build.mjs';

const shots = join(buildDir, 'screenshots', 'fish-inks');

// The test page lives on the host's origin so the import map reaches the
// vendored three and the real fish modules.
const PAGE_PATH = '/fish-shaders-e2e.html';
const PAGE = `<!doctype html>
<html><head><meta charset="utf-8">
<script type="importmap">{"imports": {"three": "/vendor/three/three.module.js", "three/addons/": "/vendor/three/examples/jsm/"}}</script>
</head><body style="margin:0;background:#000">
<script type="module">
import * as THREE from 'three';
import { fishFragmentShader, INK_STYLE_CODES } from '/fish-lab/fish-fragment.js';
import { fishVertexShader } from '/fish-lab/fish-vertex.js';
import { varyingDeclarations } from '/fish-lab/fish-varyings.js';
import { INK_CATALOG, INK_BY_INDEX } from '/fish-lab/ink-catalog.js';
import { BLOOM } from '/aquarium/post.js';

const W = 128, H = 64;          // skin size
const RW = 256, RH = 128;       // render size: two pixels per texel
const OUTSIDE = 0, FILL = 1, OUTLINE = 2, EYE = 3, STROKE = 4;

const canvas = document.createElement('canvas');
canvas.width = RW; canvas.height = RH;
document.body.appendChild(canvas);
const renderer = new THREE.WebGLRenderer({ canvas, antialias: false, alpha: true, preserveDrawingBuffer: true });
const shaderErrors = [];
renderer.debug.onShaderError = (gl, program, vs, fs) => {
  shaderErrors.push([gl.getShaderInfoLog(vs), gl.getShaderInfoLog(fs), gl.getProgramInfoLog(program)].join('\\n'));
};

// Texel classes of the synthetic drawing: an ellipse body with a dark
// outline, a white eye near the snout (right edge) and a thin mid-dark stroke.
const classes = new Uint8Array(W * H);
for (let y = 0; y < H; y++) for (let x = 0; x < W; x++) {
  const u = (x + 0.5) / W, v = (y + 0.5) / H;
  const e = ((u - 0.5) / 0.46) ** 2 + ((v - 0.5) / 0.40) ** 2;
  let c = OUTSIDE;
  if (e <= 1) c = e > 0.80 ? OUTLINE : FILL;
  if (c === FILL && Math.hypot((u - 0.82) * W, (v - 0.58) * H) < 3.2) c = EYE;
  if (c === FILL && Math.abs(x - 40) < 1 && v > 0.3 && v < 0.7) c = STROKE;
  classes[y * W + x] = c;
}

// The drawing holds the ink's own sRGB bytes.
const bytes = (hex) => { const n = parseInt(hex.slice(1), 16); return [(n >> 16) & 255, (n >> 8) & 255, n & 255]; };

function skinFor(ink) {
  const rgb = bytes(ink ? ink.base : '#e07040');
  const data = new Uint8Array(W * H * 4);
  for (let i = 0; i < W * H; i++) {
    const c = classes[i];
    const px = c === OUTSIDE ? [0, 0, 0, 0] : c === OUTLINE ? [24, 28, 32, 255] : c === EYE ? [255, 255, 255, 255]
      : c === STROKE ? [...rgb.map((k) => Math.round(k * 0.45)), 255] : [...rgb, 255];
    data.set(px, i * 4);
  }
  const t = new THREE.DataTexture(data, W, H, THREE.RGBAFormat);
  t.colorSpace = THREE.SRGBColorSpace;
  // Nearest texels keep the classes exact at the pixels that measure them.
  t.magFilter = THREE.NearestFilter; t.minFilter = THREE.NearestFilter;
  t.needsUpdate = true;
  return t;
}

function indexFor(ink) {
  const data = new Uint8Array(W * H * 4);
  for (let i = 0; i < W * H; i++) {
    const inked = ink && classes[i] !== OUTSIDE;
    data.set([inked ? ink.index : 0, inked ? 255 : 0, 0, 255], i * 4);
  }
  const t = new THREE.DataTexture(data, W, H, THREE.RGBAFormat);
  t.magFilter = THREE.NearestFilter; t.minFilter = THREE.NearestFilter;
  t.needsUpdate = true;
  return t;
}

const palette = (() => {
  const data = new Uint8Array(256 * 4 * 4);
  const put = (col, row, px) => data.set(px, (row * 256 + col) * 4);
  for (const ink of INK_CATALOG.inks) {
    put(ink.index, 0, [...bytes(ink.base), 255]);
    put(ink.index, 1, [...bytes(ink.sparkle), 255]);
    put(ink.index, 2, [ink.tier, INK_STYLE_CODES[ink.style], 0, 255]);
  }
  const t = new THREE.DataTexture(data, 256, 4, THREE.RGBAFormat);
  t.magFilter = THREE.NearestFilter; t.minFilter = THREE.NearestFilter;
  t.needsUpdate = true;
  return t;
})();

const caustics = (() => {
  const data = new Uint8Array(64 * 64 * 4);
  for (let i = 0; i < 64 * 64; i++) {
    const x = i % 64, y = (i / 64) | 0;
    const v = Math.round(255 * (0.5 + 0.5 * Math.sin(x * 0.7) * Math.cos(y * 0.5)));
    data.set([v, v, v, 255], i * 4);
  }
  const t = new THREE.DataTexture(data, 64, 64, THREE.RGBAFormat);
  t.magFilter = THREE.LinearFilter; t.minFilter = THREE.LinearFilter; t.wrapS = t.wrapT = THREE.RepeatWrapping;
  t.needsUpdate = true;
  return t;
})();

// Legacy layers: glow on the front half, soulflame on the rear half, the
// overlap marker everywhere.
const legacyTextures = (() => {
  const a = new Uint8Array(W * H * 4), b = new Uint8Array(W * H * 4);
  for (let i = 0; i < W * H; i++) {
    if (classes[i] === OUTSIDE) continue;
    const front = (i % W) > W / 2;
    a.set([front ? 255 : 0, 0, 0, 0], i * 4);
    b.set([0, front ? 0 : 255, 0, 255], i * 4);
  }
  return [a, b].map((d) => { const t = new THREE.DataTexture(d, W, H, THREE.RGBAFormat); t.needsUpdate = true; return t; });
})();

function uniforms({ ink, brightness = 1, night = 0, time = 1.3 }) {
  return {
    uMap: { value: skinFor(ink) },
    uTime: { value: time }, uPhase: { value: 0.7 },
    uTint: { value: new THREE.Vector3(1, 1, 1) }, uIridescence: { value: 0 },
    uWaterHue: { value: new THREE.Vector3(0.09, 0.30, 0.42) },
    uLightDir: { value: new THREE.Vector3(-0.25, 0.92, 0.28).normalize() },
    uLightColor: { value: new THREE.Vector3(1.06, 1.08, 1.05) },
    uDrawNight: { value: night }, uDrawPhase: { value: 0.7 }, uDrawHeading: { value: new THREE.Vector3(1, 0, 0) },
    uFxBrightness: { value: brightness }, uSoulHDR: { value: 0 },
    uInkIndexTex: { value: indexFor(ink) }, uInkPaletteTex: { value: palette }, uInkTexel: { value: new THREE.Vector2(1 / W, 1 / H) },
    uT1Caustics: { value: caustics }, uT1Flow: { value: 0.4 }, uT1TankLevel: { value: 7.96 },
    uT1TankScale: { value: new THREE.Vector3(1, 1, 1) }, uT1Led: { value: 1.18 },
    uT1LightDir: { value: new THREE.Vector3(0.3, 0.9, 0.2).normalize() },
    uDrawFX: { value: legacyTextures[0] }, uDrawFX2: { value: legacyTextures[1] },
  };
}

// A flat quad that hands the fish varyings over as the sheet would.
const QUAD_VERTEX = \`
\${varyingDeclarations('vertex')}
void main() {
  vUv = uv;
  vec4 world = modelMatrix * vec4(position, 1.0);
  vWorldPos = world.xyz;
  vNormal = normalize(mat3(modelMatrix) * normal);
  vBodyT = 1.0 - uv.x;
  vSkin = vec3(vBodyT, position.y, 0.0);
  vFin = smoothstep(0.6, 1.0, vBodyT);
  vSlope = 0.0;
  vBend = (vBodyT - 0.45) * 0.28;
  vCrown = clamp((uv.y - 0.5), -0.6, 0.6) * 0.74;
  gl_Position = projectionMatrix * viewMatrix * world;
}\`;

const defineFlags = (flags) => {
  const d = {};
  if (flags.paper) d.PAPER_CAMERA = '';
  if (flags.ink) d.DRAW_INK = '';
  if (flags.ink && flags.tankWater) d.T1_TANK_WATER = '';
  if (flags.ink && flags.legacyOverlap) d.DRAW_LEGACY_OVERLAP = '';
  if (!flags.ink && flags.legacyFx) d.DRAW_FX = '';
  return d;
};

const camera = new THREE.OrthographicCamera(-1, 1, 0.5, -0.5, 0.1, 10);
camera.position.set(0, 0, 3);
camera.lookAt(0, 0, 0);
const scene = new THREE.Scene();
const quad = new THREE.Mesh(new THREE.PlaneGeometry(2, 1));
scene.add(quad);
const target = new THREE.WebGLRenderTarget(RW, RH, { type: THREE.FloatType });

function material(flags, vertexShader, u) {
  return new THREE.ShaderMaterial({
    vertexShader, fragmentShader: fishFragmentShader(flags), defines: defineFlags(flags), uniforms: u,
    side: THREE.DoubleSide, transparent: true, depthWrite: true,
  });
}

function compileVariants(variants) {
  const out = [];
  for (const flags of variants) {
    shaderErrors.length = 0;
    const m = material(flags, fishVertexShader(flags), uniforms({ ink: INK_BY_INDEX[135] }));
    quad.material = m;
    renderer.compile(scene, camera);
    const program = renderer.properties.get(m).currentProgram;
    const gl = renderer.getContext();
    const linked = program ? gl.getProgramParameter(program.program, gl.LINK_STATUS) : false;
    out.push({ flags, linked: Boolean(linked), errors: shaderErrors.slice() });
    m.dispose();
  }
  return out;
}

const bloomLuma = (r, g, b) => 0.299 * r + 0.587 * g + 0.114 * b;

// One quad material per set of flags, kept for the page's life: a disposed
// material takes its program with it and the next would compile it again.
const quadMaterials = new Map();
function quadMaterial(flags, u) {
  const key = JSON.stringify(flags);
  const m = quadMaterials.get(key) ?? material(flags, QUAD_VERTEX, u);
  quadMaterials.set(key, m);
  for (const [name, uniform] of Object.entries(u)) m.uniforms[name].value = uniform.value;
  return m;
}

// Renders the quad and measures it per texel class (two pixels per texel).
function measure({ flags, ink, brightness, night, time, show }) {
  const u = uniforms({ ink, brightness, night, time });
  const m = quadMaterial(flags, u);
  quad.material = m;
  shaderErrors.length = 0;
  renderer.setRenderTarget(target);
  renderer.setClearColor(0x000000, 0);
  renderer.clear();
  renderer.render(scene, camera);
  const px = new Float32Array(RW * RH * 4);
  renderer.readRenderTargetPixels(target, 0, 0, RW, RH, px);
  renderer.setRenderTarget(null);
  if (show) { renderer.setClearColor(0x0b1a22, 1); renderer.clear(); renderer.render(scene, camera); }
  const stats = [0, 1, 2, 3, 4].map(() => ({ n: 0, sum: 0, sum2: 0, max: 0, alphaMax: 0, finite: true }));
  let bloomMax = 0;
  const colors = [];
  for (let y = 0; y < RH; y++) for (let x = 0; x < RW; x++) {
    const i = (y * RW + x) * 4;
    const c = classes[(y >> 1) * W + (x >> 1)];
    const [r, g, b, a] = [px[i], px[i + 1], px[i + 2], px[i + 3]];
    const s = stats[c];
    if (![r, g, b, a].every(Number.isFinite)) s.finite = false;
    const l = bloomLuma(r, g, b);
    s.n++; s.sum += l; s.sum2 += l * l; s.max = Math.max(s.max, l); s.alphaMax = Math.max(s.alphaMax, a);
    bloomMax = Math.max(bloomMax, l);
    colors.push(l);
  }
  u.uMap.value.dispose(); u.uInkIndexTex.value.dispose();
  return {
    errors: shaderErrors.slice(),
    bloomMax,
    threshold: BLOOM.threshold,
    classes: stats.map((s) => ({ n: s.n, mean: s.sum / s.n, variance: s.sum2 / s.n - (s.sum / s.n) ** 2, max: s.max, alphaMax: s.alphaMax, finite: s.finite })),
    lumas: colors,
  };
}

window.fishShaders = {
  compileVariants,
  measure: (o) => { const r = measure({ ...o, ink: o.index ? INK_BY_INDEX[o.index] : null }); return r; },
  inks: INK_CATALOG.inks.map((k) => ({ index: k.index, id: k.id, tier: k.tier, style: k.style })),
  ready: true,
};
</script></body></html>`;

let host;
let browser;
let page;
const messages = [];

before(async () => {
  mkdirSync(shots, { recursive: true });
  host = await startHost();
  browser = await launchBrowser({ webgl: true });
  page = await browser.newPage({ viewport: { width: 256, height: 128 } });
  page.on('console', (m) => messages.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => messages.push(`pageerror: ${e.message}`));
  const url = new URL(PAGE_PATH, host.origin).href;
  await page.route(url, (route) => route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body: PAGE }));
  await page.goto(url);
  await page
    .waitForFunction(() => window.fishShaders?.ready)
    .catch((error) => {
      throw new Error(`${error.message}\n${messages.join('\n')}`);
    });
});

after(async () => {
  await page?.close();
  await browser?.close();
  await host?.stop();
});

const measure = (options) =>
  page.evaluate((o) => {
    const r = window.fishShaders.measure(o);
    delete r.lumas;
    return r;
  }, options);
const lumas = (options) => page.evaluate((o) => window.fishShaders.measure(o).lumas, options);
const INK = { tankWater: true, ink: true, paper: true };

// One ink of every style (tier 1 twice: pale and dark), the first of the catalog order.
const INKS = [101, 103, 113, 121, 127, 128, 131, 132, 133, 134, 135, 136, 137, 138, 139];

describe('variants', () => {
  test('every flag combination compiles and links with the fish vertex program', async () => {
    const variants = [];
    for (const paper of [false, true])
      for (const rest of [
        {},
        { ink: true },
        { ink: true, tankWater: true },
        { ink: true, legacyOverlap: true },
        { ink: true, tankWater: true, legacyOverlap: true },
        { legacyFx: true },
      ])
        variants.push({ paper, ...rest });
    const results = await page.evaluate((v) => window.fishShaders.compileVariants(v), variants);
    for (const r of results) {
      assert.deepEqual(r.errors, [], `${JSON.stringify(r.flags)}: ${r.errors.join('\n')}`);
      assert.equal(r.linked, true, JSON.stringify(r.flags));
    }
  });
});

describe('ink looks', () => {
  const cases = [];
  for (const index of INKS)
    for (const [night, brightness, time] of [
      [0, 1, 1.3],
      [1, 1.25, 4.1],
      [0, 1.25, 7.7],
    ])
      cases.push({ index, night, brightness, time });

  test('each ink lights its quad, keeps outlines and eyes and stays below the bloom threshold', async () => {
    const plainByIndex = new Map();
    for (const c of cases) {
      const label = `ink ${c.index} night ${c.night} brightness ${c.brightness}`;
      const r = await measure({ flags: INK, ...c });
      assert.deepEqual(r.errors, [], label);
      const [outside, fill, outline, eye] = r.classes;
      assert.ok(
        r.classes.every((k) => k.finite),
        `${label}: non-finite colour`,
      );
      assert.ok(r.bloomMax < r.threshold, `${label}: luminance ${r.bloomMax.toFixed(3)} reaches the bloom threshold`);
      if (!plainByIndex.has(c.index)) plainByIndex.set(c.index, await measure({ flags: { paper: true }, ...c, brightness: 1 }));
      const plain = plainByIndex.get(c.index);
      assert.ok(fill.mean > 0.01 && fill.max > 0.05, `${label}: blank body (${fill.mean.toFixed(4)})`);
      assert.ok(fill.max > fill.mean, `${label}: flat body`);
      assert.ok(outline.mean < fill.mean, `${label}: outline not darker than the body`);
      assert.ok(eye.mean > fill.mean * 0.9 || eye.mean > 0.5, `${label}: eye lost`);
      assert.equal(fill.alphaMax <= 1, true);
      // The ink program changes the look of the body.
      assert.ok(
        Math.abs(fill.mean - plain.classes[1].mean) > 0.004 || Math.abs(fill.variance - plain.classes[1].variance) > 1e-4,
        `${label}: looks like the plain shader`,
      );
      assert.equal(outside.alphaMax <= 0.37, true, `${label}: outside alpha ${outside.alphaMax}`);
    }
  });

  test('outlines and eyes of tiers 1 to 5 keep the plain lighting', async () => {
    for (const index of INKS.filter((k) => k < 135)) {
      const o = { index, night: 0, brightness: 1, time: 2.2 };
      const [inked, plain] = [await measure({ flags: INK, ...o }), await measure({ flags: { paper: true }, ...o })];
      for (const k of [2, 3]) {
        const d = Math.abs(inked.classes[k].mean - plain.classes[k].mean);
        assert.ok(d < 0.02 + 0.08 * plain.classes[k].mean, `ink ${index} class ${k}: ${inked.classes[k].mean} vs ${plain.classes[k].mean}`);
      }
    }
  });

  test('at brightness 0 an inked fish looks like the plain one and shows no halo', async () => {
    for (const index of [101, 121, 135, 139]) {
      const o = { index, night: 0, brightness: 0, time: 3 };
      const [inked, plain] = [await lumas({ flags: INK, ...o }), await lumas({ flags: { paper: true }, ...o })];
      let worst = 0;
      for (let i = 0; i < inked.length; i++) worst = Math.max(worst, Math.abs(inked[i] - plain[i]));
      assert.ok(worst < 1e-3, `ink ${index}: differs by ${worst}`);
      const r = await measure({ flags: INK, ...o });
      assert.equal(r.classes[0].alphaMax, 0, `ink ${index}: halo at brightness 0`);
    }
  });

  test('only inks of tier 6 and above glow outside the drawing', async () => {
    const rows = [
      [101, false],
      [113, false],
      [121, false],
      [127, false],
      [131, false],
      [135, true],
      [137, true],
      [139, true],
    ];
    for (const [index, halo] of rows) {
      const r = await measure({ flags: INK, index, night: 0, brightness: 1, time: 1 });
      assert.equal(r.classes[0].alphaMax > 0.01, halo, `ink ${index}: outside alpha ${r.classes[0].alphaMax}`);
    }
  });

  test('the night flag lifts the glow of every ink', async () => {
    for (const index of INKS) {
      const o = { index, brightness: 1, time: 5 };
      const [day, night] = [await measure({ flags: INK, ...o, night: 0 }), await measure({ flags: INK, ...o, night: 1 })];
      assert.ok(night.classes[1].mean > day.classes[1].mean * 0.98, `ink ${index}: ${night.classes[1].mean} < ${day.classes[1].mean}`);
    }
  });

  test('legacy layers paint over the ink where they overlapped, and alone', async () => {
    for (const flags of [
      { ink: true, legacyOverlap: true, paper: true },
      { legacyFx: true, paper: true },
    ]) {
      const o = { index: 121, night: 0, brightness: 1, time: 2 };
      const r = await measure({ flags, ...o });
      assert.deepEqual(r.errors, []);
      const plain = await measure({ flags: { paper: true }, ...o });
      assert.ok(r.bloomMax < r.threshold, `${JSON.stringify(flags)}: ${r.bloomMax}`);
      assert.ok(Math.abs(r.classes[1].mean - plain.classes[1].mean) > 0.01, `${JSON.stringify(flags)}: no legacy paint`);
    }
  });
});

describe('screenshots', () => {
  test('one quad per ink under day and night', async () => {
    for (const index of INKS)
      for (const night of [0, 1]) {
        const r = await page.evaluate(
          (o) => {
            const m = window.fishShaders.measure(o);
            return m.errors;
          },
          { flags: INK, index, night, brightness: 1, time: 2.4, show: true },
        );
        assert.deepEqual(r, []);
        writeFileSync(join(shots, `ink-${index}-${night ? 'night' : 'day'}.png`), await page.screenshot());
      }
  });
});
