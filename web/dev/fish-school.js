// Development page: test fish drawn on canvases (one per ink tier and one
// without ink) swimming in the tank, until the real drawn-fish skins exist.
//   /dev/fish-school.html?fish=8&tier=mini&light=day
// ?fish=0 shows the empty tank. window.fishCheck exposes what the tests read.
import * as THREE from 'three';
import { buildAquarium } from '/aquarium.js';
import { INK_BY_ID, INK_CATALOG, classifyCoverage } from '/fish-lab/ink-catalog.js';
import { INK_STYLE_CODES } from '/fish-lab/fish-fragment.js';
import { drawnPreset } from '/fish-lab/fish-presets.js';
import { SpineFish } from '/fish-lab/spine-fish.js';
import { random } from '/art.js';

const query = new URLSearchParams(location.search);
const tier = query.get('tier') ?? 'mini';
const light = query.get('light') ?? 'day';
const wanted = Math.max(0, Math.min(8, Number(query.get('fish') ?? 8) | 0));

Object.assign(document.documentElement.style, { margin: '0', height: '100%', background: '#202428' });
Object.assign(document.body.style, { margin: '0', height: '100%', overflow: 'hidden', background: 'transparent' });
const host = document.getElementById('viewport');
Object.assign(host.style, { position: 'absolute', inset: '0' });

// ---------------------------------------------------------------- test fish

// One fish per ink tier, plus one plain drawing; colours in the spirit of each ink.
const TEST_FISH = Object.freeze([
  { ink: null, body: '#f29b38', belly: '#ffd89a', size: 'medium' },
  { ink: 't1_pearl_aqua', body: '#7fd8e8', belly: '#dff7fb', size: 'small' },
  { ink: 't2_neon_cyan', body: '#22c6e6', belly: '#a8f0ff', size: 'medium' },
  { ink: 't3_starlight_gold', body: '#e8c25a', belly: '#fff0b8', size: 'small' },
  { ink: 't4_gold_dust', body: '#d9a640', belly: '#f7dd92', size: 'medium' },
  { ink: 't5_sakura', body: '#f0a6c0', belly: '#ffe0ea', size: 'small' },
  { ink: 't6_soulflame', body: '#b8402a', belly: '#f08a4a', size: 'medium' },
  { ink: 't7_prism', body: '#9bb6f0', belly: '#e6ecff', size: 'small' },
]);

const W = 256;
const H = 160;

// The fish outline; the snout points right (the texture's right edge).
function fishPath(ctx) {
  ctx.beginPath();
  ctx.ellipse(W * 0.58, H * 0.5, W * 0.34, H * 0.3, 0, 0, Math.PI * 2);
  ctx.moveTo(W * 0.27, H * 0.5);
  ctx.lineTo(W * 0.05, H * 0.2);
  ctx.quadraticCurveTo(W * 0.12, H * 0.5, W * 0.05, H * 0.8);
  ctx.closePath();
}

function drawFish(def) {
  const canvas = document.createElement('canvas');
  canvas.width = W;
  canvas.height = H;
  const ctx = canvas.getContext('2d');
  ctx.lineJoin = 'round';
  // Dorsal fin behind the body.
  ctx.beginPath();
  ctx.moveTo(W * 0.45, H * 0.24);
  ctx.quadraticCurveTo(W * 0.55, H * 0.04, W * 0.7, H * 0.22);
  ctx.closePath();
  ctx.fillStyle = def.body;
  ctx.fill();
  ctx.lineWidth = 5;
  ctx.strokeStyle = '#1b1b22';
  ctx.stroke();
  fishPath(ctx);
  ctx.fillStyle = def.body;
  ctx.fill();
  // A lighter belly and a few stripes, so the drawing has shapes to light.
  ctx.save();
  fishPath(ctx);
  ctx.clip();
  ctx.fillStyle = def.belly;
  ctx.beginPath();
  ctx.ellipse(W * 0.6, H * 0.68, W * 0.3, H * 0.16, 0, 0, Math.PI * 2);
  ctx.fill();
  ctx.strokeStyle = 'rgba(27,27,34,0.55)';
  ctx.lineWidth = 3;
  for (const x of [0.44, 0.54]) {
    ctx.beginPath();
    ctx.moveTo(W * x, H * 0.25);
    ctx.quadraticCurveTo(W * (x + 0.04), H * 0.5, W * x, H * 0.75);
    ctx.stroke();
  }
  ctx.restore();
  fishPath(ctx);
  ctx.lineWidth = 5;
  ctx.strokeStyle = '#1b1b22';
  ctx.stroke();
  // Eye: white with a dark pupil and a glint.
  ctx.beginPath();
  ctx.arc(W * 0.8, H * 0.42, H * 0.085, 0, Math.PI * 2);
  ctx.fillStyle = '#ffffff';
  ctx.fill();
  ctx.lineWidth = 3;
  ctx.stroke();
  ctx.beginPath();
  ctx.arc(W * 0.815, H * 0.43, H * 0.04, 0, Math.PI * 2);
  ctx.fillStyle = '#111';
  ctx.fill();
  ctx.beginPath();
  ctx.arc(W * 0.825, H * 0.41, H * 0.013, 0, Math.PI * 2);
  ctx.fillStyle = '#fff';
  ctx.fill();
  return canvas;
}

// Where the ink lies: the body and tail inside the outline, not the eye.
function inkMask() {
  const canvas = document.createElement('canvas');
  canvas.width = W;
  canvas.height = H;
  const ctx = canvas.getContext('2d');
  fishPath(ctx);
  ctx.fillStyle = '#fff';
  ctx.fill();
  ctx.globalCompositeOperation = 'destination-out';
  ctx.beginPath();
  ctx.arc(W * 0.8, H * 0.42, H * 0.11, 0, Math.PI * 2);
  ctx.fill();
  ctx.lineWidth = 8;
  fishPath(ctx);
  ctx.stroke();
  return ctx.getImageData(0, 0, W, H).data;
}

let palette = null;
// The palette of every catalog ink: base, sparkle, (tier, style).
function paletteTexture() {
  if (palette) return palette;
  const data = new Uint8Array(256 * 4 * 4);
  const hex = (h) => [1, 3, 5].map((k) => parseInt(h.slice(k, k + 2), 16));
  for (const ink of INK_CATALOG.inks) {
    const c = ink.index;
    data.set([...hex(ink.base), 255], (0 * 256 + c) * 4);
    data.set([...hex(ink.sparkle), 255], (1 * 256 + c) * 4);
    data.set([ink.tier, INK_STYLE_CODES[ink.style] ?? 0, 0, 255], (2 * 256 + c) * 4);
  }
  palette = new THREE.DataTexture(data, 256, 4, THREE.RGBAFormat);
  palette.magFilter = THREE.NearestFilter;
  palette.minFilter = THREE.NearestFilter;
  palette.needsUpdate = true;
  return palette;
}

function testSkin(def) {
  const canvas = drawFish(def);
  const texture = new THREE.CanvasTexture(canvas);
  texture.colorSpace = THREE.SRGBColorSpace;
  texture.anisotropy = 8;
  const art = canvas.getContext('2d').getImageData(0, 0, W, H).data;
  let total = 0;
  for (let i = 3; i < art.length; i += 4) if (art[i] >= 57) total++;
  let inkIndexTex = null;
  let anchors = {};
  let inkStats = { totalPixels: total, byInk: {}, awakeningInkId: null };
  const ink = def.ink ? INK_BY_ID[def.ink] : null;
  if (ink) {
    const mask = inkMask();
    const data = new Uint8Array(W * H * 4);
    const points = [];
    let pixels = 0;
    for (let y = 0; y < H; y++) {
      for (let x = 0; x < W; x++) {
        const src = (y * W + x) * 4;
        // Rows go bottom-up, as the canvas texture is flipped on upload.
        const dst = ((H - 1 - y) * W + x) * 4;
        data[dst + 3] = 255;
        if (mask[src + 3] < 128 || art[src + 3] < 57) continue;
        data[dst] = ink.index;
        data[dst + 1] = 255;
        pixels++;
        if (points.length < 64 && (x * 7 + y * 13) % 97 === 0) points.push([(x + 0.5) / W, (y + 0.5) / H]);
      }
    }
    inkIndexTex = new THREE.DataTexture(data, W, H, THREE.RGBAFormat);
    inkIndexTex.magFilter = THREE.NearestFilter;
    inkIndexTex.minFilter = THREE.NearestFilter;
    inkIndexTex.needsUpdate = true;
    const c = classifyCoverage(pixels, total);
    inkStats = { totalPixels: total, byInk: { [ink.id]: { pixels, ...c } }, awakeningInkId: c.level === 'awakening' ? ink.id : null };
    anchors = { [ink.id]: points };
  }
  const inkPaletteTex = ink ? paletteTexture() : null;
  Object.assign(texture, { inkIndexTex, inkPaletteTex, inkStats, anchors, localFX: null });
  return {
    texture,
    localFX: null,
    inkIndexTex,
    inkPaletteTex,
    anchors,
    inkStats,
    aspect: Math.min(1.45, H / W),
    dispose() {
      texture.dispose();
      inkIndexTex?.dispose();
    },
  };
}

const records = TEST_FISH.slice(0, wanted).map((def, i) => ({
  id: `dev-fish-${i + 1}`,
  inTank: true,
  size: def.size,
  png: `dev:${i}`,
  fx: null,
  eyes: null,
  inkMap: def.ink,
  inkStats: null,
}));

const skins = Object.freeze({
  async prepare(record) {
    const def = TEST_FISH[Number(String(record.png).slice(4))];
    if (!def) throw new Error(`no test fish for ${record.png}`);
    return testSkin(def);
  },
  dispose(skin) {
    skin?.dispose?.();
  },
});

// ---------------------------------------------------------------- variants

// Every program the fish material can take, compiled on a small renderer of
// its own; shader errors are collected rather than logged.
function compileVariants() {
  const renderer = new THREE.WebGLRenderer({ antialias: false });
  renderer.setSize(64, 64);
  const errors = [];
  renderer.debug.onShaderError = (gl, program, vs, fs) => {
    errors.push(`${gl.getProgramInfoLog(program)} ${gl.getShaderInfoLog(vs)} ${gl.getShaderInfoLog(fs)}`.trim());
  };
  const camera = new THREE.PerspectiveCamera(30, 1, 0.1, 50);
  camera.position.set(0, 3, 8);
  camera.lookAt(0, 3, 0);
  camera.updateMatrixWorld();
  const bounds = { minX: -2.12, maxX: 2.12, minY: 0.98, maxY: 7.74, minZ: -2.12, maxZ: 2.12 };
  const inkDef = TEST_FISH[3];
  const one = (v) => new THREE.DataTexture(new Uint8Array([v, v, v, 255]), 1, 1, THREE.RGBAFormat);
  const inkWater = Object.freeze({
    uT1Caustics: { value: one(40) },
    uT1Flow: { value: 0 },
    uT1TankLevel: { value: 7.96 },
    uT1TankScale: { value: new THREE.Vector3(1, 1, 1) },
    uT1Led: { value: 1.18 },
    uT1LightDir: { value: new THREE.Vector3(-0.3, 0.9, 0.2).normalize() },
  });
  const legacyLayers = { fx: one(200), fx2: one(120) };
  const kinds = [
    ['plain', { ink: false }],
    ['ink', { ink: true }],
    ['ink+water', { ink: true, water: true }],
    ['ink+water+legacy', { ink: true, water: true, legacy: true }],
    ['ink+legacy', { ink: true, legacy: true }],
    ['legacy', { legacy: true }],
  ];
  const results = [];
  for (const paper of [true, false]) {
    for (const [kind, k] of kinds) {
      const name = `${paper ? 'sheet' : 'spine'} ${kind}`;
      const before = errors.length;
      const skin = testSkin(k.ink ? inkDef : TEST_FISH[0]);
      const fish = new SpineFish({
        id: results.length + 1,
        preset: drawnPreset(true, skin.aspect),
        bounds,
        rng: random(11 + results.length),
        scale: 0.78,
        drawn: true,
        texture: skin.texture,
        inkAnchors: skin.anchors,
        inkStats: skin.inkStats,
        legacyLayers: k.legacy ? legacyLayers : null,
        inkWater: k.water ? inkWater : null,
        position: new THREE.Vector3(0.5, 3, 0),
        hasCamera: paper,
        camera: paper,
      });
      const scene = new THREE.Scene();
      scene.add(fish.mesh);
      let thrown = null;
      try {
        renderer.compile(scene, camera);
        renderer.render(scene, camera);
      } catch (e) {
        thrown = String(e?.message ?? e);
      }
      const program = renderer.properties.get(fish.material)?.currentProgram;
      results.push({
        name,
        defines: Object.keys(fish.material.defines ?? {}).sort(),
        compiled: !!program && errors.length === before && !thrown,
        errors: [...errors.slice(before), ...(thrown ? [thrown] : [])],
      });
      fish.dispose();
      skin.dispose();
    }
  }
  renderer.dispose();
  renderer.forceContextLoss?.();
  return results;
}

// ---------------------------------------------------------------- page

const check = { ready: false, error: null, variants: null, school: null };
window.fishCheck = check;

try {
  const tank = buildAquarium(host, undefined, undefined, {
    skins,
    onSchool: (school) => {
      check.school = school;
    },
  });
  tank.setTheme(light);
  tank.setPresentation(tier, 'windowed', 'orbit3d');
  Object.assign(check, {
    tank,
    inspect: () => tank.inspect(),
    count: () => check.school.system.fish.length,
    heads: () => check.school.system.fish.map((f) => f.head.toArray()),
    bubbles: () => check.school.system.school.activeBubbles(),
    // The page-pixel box around every fish's spine (with a body's margin).
    fishBox() {
      const fish = check.school.system.fish;
      if (!fish.length) return null;
      const w = host.clientWidth;
      const h = host.clientHeight;
      let x0 = Infinity;
      let y0 = Infinity;
      let x1 = -Infinity;
      let y1 = -Infinity;
      for (const f of fish) {
        for (const n of f.nodes) {
          const [px, py] = tank.project(n.toArray());
          const x = ((px + 1) / 2) * w;
          const y = ((1 - py) / 2) * h;
          x0 = Math.min(x0, x);
          y0 = Math.min(y0, y);
          x1 = Math.max(x1, x);
          y1 = Math.max(y1, y);
        }
      }
      const pad = 12;
      return {
        x: Math.max(0, Math.floor(x0 - pad)),
        y: Math.max(0, Math.floor(y0 - pad)),
        width: Math.min(w, Math.ceil(x1 + pad)) - Math.max(0, Math.floor(x0 - pad)),
        height: Math.min(h, Math.ceil(y1 + pad)) - Math.max(0, Math.floor(y0 - pad)),
      };
    },
    waitFrames(n = 1) {
      const goal = tank.inspect().frame + n;
      return new Promise((done) => {
        const poll = () => (tank.inspect().frame >= goal ? done(tank.inspect().frame) : requestAnimationFrame(poll));
        poll();
      });
    },
    compileVariants() {
      check.variants = compileVariants();
      return check.variants;
    },
  });
  await tank.loaded;
  await tank.setDrawFish(records);
  await tank.whenFullPicture();
  await check.waitFrames(2);
  check.ready = true;
} catch (e) {
  check.error = String(e?.stack ?? e);
  console.error(`fish school dev page: ${check.error}`);
}
