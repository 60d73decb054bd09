// The tank's start-up: nothing is drawn until the first parts' programs
// have linked, the first frames see only the water, the glass in front and
// behind, the sand and the room, the room's reflections are captured only
// once the first frame is out, no frame is drawn while the rest compiles
// (unless a resize cleared the canvas), and every other part comes in once
// its programs have linked; the two signals follow the frames they name.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import * as THREE from 'three';
import { LAYER_OPTICS } from '../../../web/aquarium/shell.js';
import { MAX_BUFFER_PIXELS, START_BUFFER_PIXELS } from '../../../web/aquarium/render-size.js';
import { ARRIVING_REDRAW_MS, createStartup } from '../../../web/aquarium/startup.js';

globalThis.requestAnimationFrame ??= (callback) => setTimeout(() => callback(performance.now()), 1);

const mesh = (name, optics = false) => {
  const m = new THREE.Mesh(new THREE.BufferGeometry(), new THREE.MeshBasicMaterial());
  m.name = name;
  if (optics) m.layers.set(LAYER_OPTICS);
  return m;
};
const group = (name, ...children) => {
  const g = new THREE.Group();
  g.name = name;
  g.add(...children);
  return g;
};

// A tank of named parts as the shell builds them, a renderer that records
// what it is asked to compile for which target, and a loop that counts.
function fakeTank({ failing = false } = {}) {
  const scene = new THREE.Scene();
  const hidden = mesh('tabletop-top');
  hidden.visible = false;
  const shell = group(
    'shell',
    mesh('rear-panel'),
    mesh('side-panel'),
    mesh('open-water'),
    group('sand', mesh('sand-ground')),
    group('glass', mesh('glass-front', true), mesh('glass-back', true), mesh('glass-left', true), mesh('rim-front')),
    group('water-fx', mesh('water-surface', true), mesh('light-shaft', true)),
  );
  const world = group('under-tank', mesh('backdrop'), mesh('base'), hidden);
  const light = new THREE.DirectionalLight();
  const lights = group('lights', light);
  scene.add(lights, world, shell, mesh('fish'));
  const target = new THREE.WebGLRenderTarget(1, 1);
  const asked = [];
  const waiting = [];
  let current = null;
  const buffer = { width: 300, height: 500 };
  const renderer = {
    getDrawingBufferSize: (into) => into.set(buffer.width, buffer.height),
    getRenderTarget: () => current,
    setRenderTarget: (t) => {
      current = t;
    },
    compileAsync(object) {
      asked.push(`${current === target ? 'target' : 'screen'}:${object.name}`);
      return new Promise((done, fail) => waiting.push(() => (failing ? fail(new Error('no program')) : done())));
    },
  };
  const camera = new THREE.PerspectiveCamera();
  const room = new THREE.Texture();
  const environment = {
    captures: 0,
    capture() {
      this.captures++;
      asked.push('capture');
      return room;
    },
  };
  const tank = {
    stage: { renderer, scene, camera },
    environment,
    lights: { group: lights },
    shell: { shell, world },
    water: { refraction: target },
    state: { frame: 0, bufferPixels: MAX_BUFFER_PIXELS },
    loop: {
      scheduled: 0,
      schedule() {
        this.scheduled++;
      },
    },
  };
  const release = () => {
    for (const done of waiting.splice(0)) done();
  };
  // The buffer budgets the tank was resized to, in order.
  const resized = [];
  const resize = () => resized.push(tank.state.bufferPixels);
  return { tank, scene, camera, asked, release, light, buffer, room, resize, resized };
}

const tick = () => new Promise((done) => setTimeout(done, 5));
async function until(what, probe) {
  for (let i = 0; i < 400; i++) {
    if (probe()) return;
    await tick();
  }
  assert.fail(`timed out waiting for ${what}`);
}

// The names a camera with `mask` sees.
function seen(scene, mask) {
  const camera = new THREE.Layers();
  camera.mask = mask;
  const names = [];
  scene.traverse((o) => {
    if ((o.isMesh || o.isLight) && o.layers.test(camera)) names.push(o.isLight ? 'light' : o.name);
  });
  return names.sort();
}

test('the first frame waits for the first parts, sees only them, and the rest comes in after', async () => {
  const { tank, scene, asked, release, buffer, room, resize, resized } = fakeTank();
  const start = createStartup(tank, resize);
  assert.deepEqual(resized, [START_BUFFER_PIXELS], 'the first picture is drawn with the smaller buffer');
  assert.equal(start.phase, 'compiling');
  assert.equal(start.drawable(), false);
  assert.equal(start.layers(), null);
  // The first parts: every shown drawable for the screen, only those the
  // refraction pass draws for the targets.
  assert.deepEqual(asked.filter((a) => a.startsWith('target:')).sort(), [
    'target:backdrop',
    'target:open-water',
    'target:rear-panel',
    'target:sand-ground',
    'target:side-panel',
  ]);
  assert.deepEqual(
    asked.filter((a) => a.startsWith('screen:')).sort(),
    ['backdrop', 'glass-back', 'glass-front', 'open-water', 'rear-panel', 'sand-ground', 'side-panel', 'water-surface'].map((n) => `screen:${n}`),
  );
  asked.length = 0;

  release();
  await until('the first phase', () => start.phase === 'first');
  assert.equal(tank.loop.scheduled, 1);
  assert.equal(start.drawable(), true);
  const { body, all } = start.layers();
  assert.deepEqual(seen(scene, body), ['backdrop', 'light', 'open-water', 'rear-panel', 'sand-ground', 'side-panel']);
  assert.deepEqual(seen(scene, all), [
    'backdrop',
    'glass-back',
    'glass-front',
    'light',
    'open-water',
    'rear-panel',
    'sand-ground',
    'side-panel',
    'water-surface',
  ]);

  // The rest: asked for once the first frame is on the screen, after the
  // room is captured (so the lit parts compile with it); everything shown,
  // the hidden desk left for when it shows.
  await tick();
  assert.deepEqual(asked, [], 'nothing more before the first frame is out');
  assert.equal(scene.environment, null, 'no room before the first frame');
  tank.state.frame = 1;
  start.drawn();
  await until('the rest to be asked for', () => asked.some((a) => a === 'screen:fish'));
  await until('every slice', () => asked.includes('screen:light-shaft') && asked.includes('screen:base'));
  assert.equal(asked[0], 'capture');
  assert.equal(tank.environment.captures, 1);
  assert.equal(scene.environment, room);
  assert.ok(asked.includes('target:fish') && asked.includes('target:rim-front') && !asked.includes('target:light-shaft'));
  assert.ok(!asked.some((a) => a.endsWith(':tabletop-top')));
  // The first frame stays up while the rest compiles; a resize, which
  // clears the canvas, has it drawn again at once, else about once a second.
  assert.equal(start.phase, 'arriving');
  assert.equal(start.drawable(), false);
  assert.deepEqual(start.layers(), { body, all });
  buffer.width = 320;
  assert.equal(start.drawable(), true);
  start.drawn();
  assert.equal(start.drawable(), false);
  const drawnAt = performance.now();
  await until('the next redraw', () => start.drawable());
  assert.ok(performance.now() - drawnAt >= ARRIVING_REDRAW_MS - 1);
  const scheduled = tank.loop.scheduled;
  release();
  await until('the full phase', () => start.phase === 'full');
  assert.equal(tank.loop.scheduled, scheduled + 1, 'the full frame is asked for');
  assert.equal(start.drawable(), true);
  assert.equal(start.layers(), null, 'every layer is seen as usual');
  assert.deepEqual(resized, [START_BUFFER_PIXELS], 'the full size only with the full frame');
  assert.equal(start.takeFullDue(), true);
  assert.deepEqual(resized, [START_BUFFER_PIXELS, MAX_BUFFER_PIXELS], 'the full frame is drawn at the full size');
  assert.equal(start.takeFullDue(), false, 'the full frame is due once');
  assert.equal(resized.length, 2);
});

test('the signals: first after the first drawn frame, full only after a frame with every part', async () => {
  const { tank, asked, release, resize } = fakeTank();
  const start = createStartup(tank, resize);
  const said = [];
  start.whenFirst.then(() => said.push(`first@${tank.state.frame}`));
  start.whenFull.then(() => said.push(`full@${tank.state.frame}`));
  // The programs the renderer holds at the frames the signals name.
  tank.stage.renderer.info = { programs: [{}, {}] };
  release();
  await until('the first phase', () => start.phase === 'first');
  tank.state.frame = 1;
  start.drawn();
  await until('the first signal', () => said.length === 1);
  tank.state.frame = 2;
  start.drawn();
  await until('the rest to be asked for', () => asked.includes('screen:light-shaft') && asked.includes('screen:base'));
  release();
  await until('the full phase', () => start.phase === 'full');
  // A frame drawn before the full frame took its due does not count.
  start.drawn();
  await tick();
  assert.deepEqual(said, ['first@1']);
  start.takeFullDue();
  tank.state.frame = 3;
  tank.stage.renderer.info.programs.push({}, {}, {});
  start.drawn();
  await until('the full signal', () => said.length === 2);
  assert.deepEqual(said, ['first@1', 'full@3']);
  start.drawn();
  assert.deepEqual(start.inspect(), { phase: 'full', firstFrame: 1, fullFrame: 3, programs: { first: 2, full: 5 }, failed: null });
});

test('a compile that fails draws everything as usual', async () => {
  const { tank, release, resize, resized } = fakeTank({ failing: true });
  const start = createStartup(tank, resize);
  release();
  await until('the full phase', () => start.phase === 'full');
  assert.equal(start.layers(), null);
  assert.equal(start.takeFullDue(), true);
  assert.equal(tank.state.bufferPixels, MAX_BUFFER_PIXELS, 'at the full size');
  assert.deepEqual(resized, [START_BUFFER_PIXELS, MAX_BUFFER_PIXELS]);
  assert.match(start.inspect().failed, /no program/);
});
