// The tank's renderer in headless Chromium (software WebGL 2): it puts the
// same pixels on the screen as a renderer that tone-maps and encodes the
// usual way (lit, textured, bright unlit, custom and untoned materials, the
// clear colour and the post-processing chain), while a material drawn to
// the screen and into a render target keeps one program.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, startHost } from '../support/harness.mjs';

const PAGE_PATH = '/screen-output-e2e.html';
const PAGE = `<!doctype html>
<html><head><meta charset="utf-8">
<script type="importmap">{"imports": {"three": "/vendor/three/three.module.js", "three/addons/": "/vendor/three/examples/jsm/"}}</script>
</head><body style="margin:0;background:#000">
<script type="module">
import * as THREE from 'three';
import { OUTPUT_CHUNKS } from '/shaders/glsl.js';
import { UNTONED, drawForScreen } from '/shaders/screen-output.js';
import { createStage } from '/aquarium/stage.js';
import { buildComposer } from '/aquarium/post.js';

const W = 96, H = 64;
const EXPOSURE = 1.3;

function customMaterial(colour, untoned) {
  return new THREE.ShaderMaterial({
    vertexShader: 'void main() { gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0); }',
    fragmentShader: 'uniform vec4 colour; void main() { gl_FragColor = colour; ' + OUTPUT_CHUNKS + ' }',
    uniforms: { colour: { value: new THREE.Vector4(...colour) } },
    toneMapped: !untoned,
    defines: untoned ? { ...UNTONED } : {},
  });
}

function checker() {
  const data = new Uint8Array(8 * 8 * 4);
  for (let i = 0; i < 64; i++) data.set(((i >> 3) + i) % 2 ? [230, 120, 40, 255] : [30, 90, 200, 255], i * 4);
  const t = new THREE.DataTexture(data, 8, 8, THREE.RGBAFormat);
  t.colorSpace = THREE.SRGBColorSpace;
  t.needsUpdate = true;
  return t;
}

// A row of materials across the view, lit by a key and a sky light.
function makeScene() {
  const scene = new THREE.Scene();
  scene.add(new THREE.DirectionalLight(0xffffff, 3).translateZ(2).translateY(1));
  scene.add(new THREE.HemisphereLight(0x8899ff, 0x442211, 1.2));
  const parts = [
    [new THREE.SphereGeometry(0.45, 24, 16), new THREE.MeshPhysicalMaterial({ color: 0xff8844, roughness: 0.35, clearcoat: 0.6 })],
    [new THREE.BoxGeometry(0.7, 0.7, 0.7), new THREE.MeshStandardMaterial({ map: checker(), roughness: 0.7 })],
    [new THREE.PlaneGeometry(0.8, 0.8), new THREE.MeshBasicMaterial({ color: new THREE.Color(3, 2, 0.6) })],
    [new THREE.PlaneGeometry(0.8, 0.8), customMaterial([0.2, 0.6, 1.6, 1], false)],
    [new THREE.PlaneGeometry(0.8, 0.8), customMaterial([0.9, 0.4, 0.05, 1], true)],
  ];
  parts.forEach(([geometry, material], i) => {
    const mesh = new THREE.Mesh(geometry, material);
    mesh.position.set((i - 2) * 0.95, i % 2 ? 0.25 : -0.25, 0);
    mesh.rotation.set(0.4, 0.6, 0);
    scene.add(mesh);
  });
  const camera = new THREE.PerspectiveCamera(40, W / H, 0.1, 20);
  camera.position.set(0, 0, 4.2);
  return { scene, camera };
}

function pixels(renderer) {
  const gl = renderer.getContext();
  const out = new Uint8Array(W * H * 4);
  gl.readPixels(0, 0, W, H, gl.RGBA, gl.UNSIGNED_BYTE, out);
  return out;
}

function prepare(renderer) {
  renderer.setPixelRatio(1);
  renderer.setSize(W, H);
  renderer.setClearColor(0x172c32, 1);
  renderer.toneMappingExposure = EXPOSURE;
}

// The post-processing chain as a frame draws it: after the refraction
// pass, whose clear leaves the clear colour linear for the chain's own.
function drawChain(renderer, scene, camera) {
  const refraction = new THREE.WebGLRenderTarget(W, H);
  renderer.setRenderTarget(refraction);
  renderer.render(scene, camera);
  renderer.setRenderTarget(null);
  const chain = buildComposer(renderer, scene, camera);
  chain.composer.setSize(W, H);
  chain.composer.render(0);
}

// A renderer set up as three's own examples are, drawn before the tank's
// renderer exists, so its programs are three's untouched ones.
function reference(post) {
  const renderer = new THREE.WebGLRenderer({ alpha: true, antialias: true });
  renderer.toneMapping = THREE.ACESFilmicToneMapping;
  prepare(renderer);
  document.body.appendChild(renderer.domElement);
  const { scene, camera } = makeScene();
  if (post) drawChain(renderer, scene, camera);
  else renderer.render(scene, camera);
  return pixels(renderer);
}

function tank(post) {
  const host = document.createElement('div');
  Object.assign(host.style, { width: W + 'px', height: H + 'px' });
  document.body.appendChild(host);
  const stage = createStage(host, 'tank');
  const { renderer } = stage;
  prepare(renderer);
  const { scene, camera } = makeScene();
  let programs = null;
  if (post) drawChain(renderer, scene, camera);
  else {
    drawForScreen(renderer, () => renderer.render(scene, camera));
    const screen = renderer.info.programs.length;
    const target = new THREE.WebGLRenderTarget(W, H, { type: THREE.HalfFloatType });
    renderer.setRenderTarget(target);
    renderer.render(scene, camera);
    renderer.setRenderTarget(null);
    programs = { screen, afterTarget: renderer.info.programs.length };
    drawForScreen(renderer, () => renderer.render(scene, camera));
  }
  return { image: pixels(renderer), programs };
}

function compare(a, b) {
  let worst = 0, differing = 0, lit = 0;
  for (let i = 0; i < a.length; i++) {
    const d = Math.abs(a[i] - b[i]);
    worst = Math.max(worst, d);
    if (d > 1) differing++;
  }
  for (let i = 0; i < a.length; i += 4) if (a[i] + a[i + 1] + a[i + 2] > 3 * 60) lit++;
  return { worst, differing, lit };
}

window.screenOutput = {
  run() {
    const direct = reference(false);
    const chained = reference(true);
    const mine = tank(false);
    const mineChained = tank(true);
    return { direct: compare(direct, mine.image), chained: compare(chained, mineChained.image), programs: mine.programs };
  },
  ready: true,
};
</script></body></html>`;

let host;
let browser;
let page;
const messages = [];

before(async () => {
  host = await startHost();
  browser = await launchBrowser({ webgl: true });
  page = await browser.newPage({ viewport: { width: 480, height: 320 } });
  page.on('console', (m) => messages.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => messages.push(`pageerror: ${e.message}`));
  const url = new URL(PAGE_PATH, host.origin).href;
  await page.route(url, (route) => route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body: PAGE }));
  await page.goto(url);
  await page
    .waitForFunction(() => window.screenOutput?.ready)
    .catch((error) => {
      throw new Error(`${error.message}\n${messages.join('\n')}`);
    });
});

after(async () => {
  await page?.close();
  await browser?.close();
  await host?.stop();
});

describe('the tank renderer on the screen', () => {
  test('draws what a tone-mapping renderer draws, with one program for the screen and the targets', async () => {
    const result = await page.evaluate(() => window.screenOutput.run());
    const context = `${JSON.stringify(result)}\n${messages.join('\n')}`;
    assert.ok(result.direct.lit > 500, `the scene is drawn: ${context}`);
    for (const path of ['direct', 'chained']) {
      assert.ok(result[path].worst <= 1, `${path}: a channel differs by ${result[path].worst}: ${context}`);
    }
    assert.ok(result.programs.screen > 0);
    assert.equal(result.programs.afterTarget, result.programs.screen, `drawing into a target made programs: ${context}`);
  });
});
