// The three-dimensional tank and the handle the tank page drives it with.
// The maths lives in the modules of aquarium/; this module owns the three.js objects, the frame loop and the pointer.
import * as THREE from 'three';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';
import { buildEnvironment } from './aquarium/environment.js';
import { createFramePacer, mirrorsFor, redrawShadows } from './aquarium/frame-pacer.js';
import { fishLight, isScene, presets, themeSettings } from './aquarium/light-presets.js';
import { pixelRatioFor, renderSizes } from './aquarium/render-size.js';
import { plantDecor, spawnSlot, wantedFish } from './aquarium/fish-plan.js';
import { MINI_CAT_CORNER, TRANSITION_DONE, catCornerPose, frameView, framingKind, transitionFactor } from './aquarium/framing.js';
import { applyTheme, buildLights, fitShadowBox, keyLightDirection } from './aquarium/lights.js';
import {
  DESKTOP_INTERVAL,
  DESKTOP_MIN_MOVE,
  DRAG_PIXELS,
  fishWake,
  fractionToPointer,
  hoverRippleDue,
  pickMiddle,
  pickPlaneZ,
  pickWater,
  rippleDrop,
} from './aquarium/pointer.js';
import { buildComposer, supportsHalfFloat, VIGNETTE_STRENGTH } from './aquarium/post.js';
import { LAYER_OPTICS, buildShell } from './aquarium/shell.js';
import {
  INITIAL_BOUNDS,
  clearColor,
  isTier,
  orbitDistanceLimits,
  orbitOptics,
  sandScale,
  shadowBox,
  swimBounds,
  tankVolume,
  viewFor,
  visibility,
} from './aquarium/tiers.js';
import { setEnvironment, sharedUniforms } from './shaders.js';
import { inkWaterRecord, uniformValues } from './aquarium/uniforms.js';
import { createTankSchool } from './aquarium/school.js';
import { buildWaterFx } from './aquarium/water-fx.js';
import { createWaterSim } from './water-sim.js';

export { MINI_CAT_CORNER, presets };

// Water tuning, read every frame; the page copies the tank state's tuning in.
export const params = { wave: 0.33, speed: 0.3, caustic: 2, reflection: 2, rays: 2 };

const FX_GLOW = Object.freeze({ soft: 0.65, standard: 1, vivid: 1.25 });
const DEFAULT_TEXT = Object.freeze({ tankInteraction: 'Aquarium: drag to look around, click the water to feed' });

const noop = () => {};

// Sets a uniform on a material when the material has it.
function setUniform(material, name, value) {
  const u = material?.uniforms?.[name];
  if (!u) return;
  if (u.value?.isMatrix4 && value?.isMatrix4) u.value.copy(value);
  else u.value = value;
}

// host: the element the canvas fills. options.text(key) gives the page's
// localized texts (the canvas label); without it an English label is used.
// options.skins: a skin provider {prepare(record), dispose(skin)} for
// development pages that show test fish; options.onSchool(school) hands
// such a page the school. Neither is set by the tank page.
export function buildAquarium(host, onRipple = noop, onDecorPick = noop, options = {}) {
  const text = typeof options.text === 'function' ? options.text : (key) => DEFAULT_TEXT[key] ?? key;

  // ---------------------------------------------------------------- renderer
  const renderer = new THREE.WebGLRenderer({ alpha: true, antialias: true, powerPreference: 'high-performance' });
  renderer.toneMapping = THREE.ACESFilmicToneMapping;
  renderer.shadowMap.enabled = true;
  renderer.shadowMap.type = THREE.PCFShadowMap;
  renderer.shadowMap.autoUpdate = false;
  // Counted over the whole frame (refraction, mirrors, final pass).
  renderer.info.autoReset = false;
  const canvas = renderer.domElement;
  Object.assign(canvas.style, { display: 'block', width: '100%', height: '100%', touchAction: 'none' });
  canvas.setAttribute('role', 'img');
  canvas.setAttribute('aria-label', text('tankInteraction'));
  host.appendChild(canvas);

  const scene = new THREE.Scene();
  const hostAspect = host.clientWidth > 0 && host.clientHeight > 0 ? host.clientWidth / host.clientHeight : 1;
  const camera = new THREE.PerspectiveCamera(31, hostAspect, 0.08, 95);
  camera.position.set(0, 5, 22);

  const controls = new OrbitControls(camera, canvas);
  Object.assign(controls, {
    enableDamping: true,
    dampingFactor: 0.09,
    enablePan: false,
    minDistance: 5.2,
    maxDistance: 25,
    minPolarAngle: 0.39,
    maxPolarAngle: 1.56,
    minAzimuthAngle: -1.2,
    maxAzimuthAngle: 1.2,
    rotateSpeed: 0.48,
    zoomSpeed: 0.72,
  });
  controls.mouseButtons.RIGHT = null;
  controls.target.set(0, 4.37, 0);

  const halfFloat = supportsHalfFloat(renderer);
  let environment = buildEnvironment(renderer, halfFloat);
  scene.environment = environment.pmrem.texture;

  const sim = createWaterSim(renderer);
  const post = halfFloat ? buildComposer(renderer, scene, camera) : null;
  const refraction = new THREE.WebGLRenderTarget(1, 1, {
    type: halfFloat ? THREE.HalfFloatType : THREE.UnsignedByteType,
    depthTexture: new THREE.DepthTexture(1, 1, THREE.FloatType),
  });

  const U = sharedUniforms();
  U.waterSimTex.value = sim.waterTexture;
  U.causticsTex.value = sim.causticsTexture;
  const inkWater = inkWaterRecord(U, keyLightDirection());

  const lights = buildLights();
  scene.add(lights.group);

  // Side mirrors: index 0 the left pane, 1 the right.
  const mirrors = [0, 1].map((k) => {
    const target = new THREE.WebGLRenderTarget(1, 1, { type: halfFloat ? THREE.HalfFloatType : THREE.UnsignedByteType });
    return { target, texture: target.texture, matrix: new THREE.Matrix4(), x: k === 0 ? -2.3 : 2.3, camera: new THREE.PerspectiveCamera() };
  });

  const shell = buildShell(U, environment.cube.texture, mirrors);
  scene.add(shell.world, shell.shell);
  const fx = buildWaterFx(U, environment.cube.texture, refraction);
  shell.shell.add(fx.group);
  const opticsMaterials = () => [...shell.glassMaterials, fx.surfaceMaterial];

  // Later parts of the tank plug in here: the decor scene, the school, the
  // drawn-fish skins and ink effects, food and the cat glass. Until they
  // exist the handle keeps what it is given and the tank swims empty.
  const parts = { decor: null, school: null, skins: null, ink: null, food: null, catGlass: null };

  // ---------------------------------------------------------------- state
  const state = {
    tier: null,
    view: 'orbit3d',
    coverage: null,
    viewMode: null,
    scene: 'day',
    sleeping: false,
    contextLost: false,
    frame: 0,
    ripples: 0,
    fxBrightness: 'standard',
    drawFish: [],
    roster: [],
    decorItems: [],
    decorPuff: null,
    plants: [],
    dragPreview: null,
    fishPointer: null,
    desktopPointer: null,
    foodDrops: 0,
    wanted: 0,
  };
  let volume = tankVolume('mini', 'orbit3d', camera.aspect);
  let bounds = INITIAL_BOUNDS;
  parts.school = createTankSchool({ scene, camera, bounds });
  if (options.skins && typeof options.skins.prepare === 'function') parts.skins = options.skins;
  if (typeof options.onSchool === 'function') options.onSchool(parts.school);
  let limits = orbitDistanceLimits(volume, 'orbit3d');
  let viewKind = 'mini';
  let transition = null;
  let catLock = null;
  let forceShadows = true;
  const live = new Map();
  const pacer = createFramePacer(60, performance.now());
  let pending = 0;

  // ---------------------------------------------------------------- ripples
  function ripple(point, strong, source) {
    if (!point || !Number.isFinite(point.x) || !Number.isFinite(point.z)) return false;
    const { strength, radius } = rippleDrop(strong);
    if (!sim.drop(point.x / volume.scale.x, point.z / volume.scale.z, radius, strength)) return false;
    state.ripples++;
    onRipple(Object.freeze({ source, x: point.x, z: point.z, strength, tier: state.tier, time: U.clockTime.value }));
    return true;
  }

  // Food in world x, z (the feeder works in base-tank units).
  function feed(x, z) {
    state.foodDrops++;
    if (!parts.food) return 0;
    return parts.food.drop(x === undefined ? undefined : x / volume.scale.x, z === undefined ? undefined : z / volume.scale.z);
  }

  // ---------------------------------------------------------------- camera
  function setWaterPlanes() {
    setUniform(fx.surfaceMaterial, 'cameraNear', camera.near);
    setUniform(fx.surfaceMaterial, 'cameraFar', camera.far);
  }

  function placeCamera(goal) {
    camera.position.set(...goal.position);
    controls.target.set(...goal.target);
    camera.fov = goal.fov;
    camera.updateProjectionMatrix();
    controls.update();
    setWaterPlanes();
  }

  function applyCatCorner() {
    transition = null;
    camera.zoom = 1;
    placeCamera(catCornerPose());
  }

  function setView(mode, instant) {
    if (catLock) {
      applyCatCorner();
      return;
    }
    let kind = mode;
    if (state.view === 'immersive') {
      kind = 'wallpaper';
      instant = true;
    } else if (state.tier === 'mini') {
      kind = 'mini';
      instant = true;
    }
    viewKind = kind;
    const goal = frameView(kind, volume, camera.aspect, limits.min);
    if (goal.orbitMax !== null) controls.maxDistance = goal.orbitMax;
    camera.far = goal.far ?? 95;
    if (instant) {
      transition = null;
      placeCamera(goal);
    } else {
      transition = goal;
    }
  }

  const goalPosition = new THREE.Vector3();
  const goalTarget = new THREE.Vector3();
  function stepTransition(dt) {
    if (!transition) return;
    const f = transitionFactor(dt);
    goalPosition.set(...transition.position);
    goalTarget.set(...transition.target);
    camera.position.lerp(goalPosition, f);
    controls.target.lerp(goalTarget, f);
    camera.fov += (transition.fov - camera.fov) * f;
    camera.updateProjectionMatrix();
    if (camera.position.distanceTo(goalPosition) < TRANSITION_DONE) {
      placeCamera(transition);
      transition = null;
    }
  }
  controls.addEventListener('start', () => {
    transition = null;
  });

  // ---------------------------------------------------------------- volume
  function applyVolume() {
    const before = bounds;
    volume = tankVolume(state.tier, state.view, camera.aspect);
    U.tankScale.value.set(volume.scale.x, volume.scale.y, volume.scale.z);
    U.tankWidth.value = volume.width;
    U.tankDepth.value = volume.depth;
    U.tankLevel.value = volume.level;
    U.lampY.value = volume.lampY;
    U.lampZ.value = volume.lampZ;
    lights.lamp.position.set(0, volume.lampY - 0.2, volume.lampZ);
    shell.fit(volume);
    fitShadowBox(lights.key, shadowBox(volume));
    forceShadows = true;
    mirrors[0].x = -volume.mirrorX;
    mirrors[1].x = volume.mirrorX;
    bounds = swimBounds(volume, state.tier, state.view, camera.aspect, shell.sandPeak);
    parts.school?.setBounds(bounds, before);
    parts.decor?.setScale(volume.scale);
    rebuildObstacles();
  }

  function rebuildObstacles() {
    if (!parts.decor || !parts.school) return;
    parts.school.setObstacles(parts.decor.obstacles({ giantOrbit: state.tier === 'wallpaper' && state.view !== 'immersive', volume }));
  }

  // ---------------------------------------------------------------- presentation
  function setPresentation(tier, coverage, viewMode) {
    if (!isTier(tier)) return;
    const view = viewFor(tier, viewMode);
    state.coverage = coverage;
    state.viewMode = viewMode;
    if (tier === state.tier && view === state.view) return;
    const tierChanged = tier !== state.tier;
    if (state.tier === 'mini' && tier !== 'mini') setMiniAttached(false);
    controls.enableDamping = false;
    controls.update();

    state.tier = tier;
    state.view = view;
    const immersive = view === 'immersive';
    controls.enableRotate = !immersive;
    controls.enableZoom = !immersive;
    controls.enabled = !immersive;
    shell.show(visibility(tier, view), sandScale(view));
    for (const m of opticsMaterials()) setUniform(m, 'orbitOptics', orbitOptics(tier, view));
    const cc = clearColor(tier, view);
    renderer.setClearColor(cc.color, cc.alpha);
    if (post) post.vignette.uniforms.strength.value = immersive ? 0 : VIGNETTE_STRENGTH;
    canvas.setAttribute('aria-label', text('tankInteraction'));
    state.desktopPointer = null;
    state.fishPointer = null;
    if (!immersive) setSleepingState(false);

    applyVolume();
    limits = orbitDistanceLimits(volume, view);
    controls.minDistance = limits.min;
    controls.maxDistance = limits.max;

    if (tierChanged) reconcile().catch(noop);
    resizeTargets();
    setView(framingKind(tier, view), true);
    controls.enableDamping = !immersive;
  }

  // ---------------------------------------------------------------- theme
  function setTheme(sceneName) {
    const s = themeSettings(sceneName);
    if (!s) return;
    state.scene = sceneName;
    applyTheme(s, {
      lights,
      U,
      scene,
      renderer,
      railEmitter: shell.railEmitter,
      tableEmitter: shell.tableEmitter,
      bloom: post?.bloom,
    });
    parts.school?.setLight(s.fishLight, U.waterHue.value);
  }

  // ---------------------------------------------------------------- cat corner
  function setMiniAttached(on) {
    const want = Boolean(on);
    if (want === Boolean(catLock)) return;
    if (want && state.tier !== 'mini') return;
    if (want) {
      catLock = {
        position: camera.position.clone(),
        target: controls.target.clone(),
        zoom: camera.zoom,
        fov: camera.fov,
        enabled: controls.enabled,
        damping: controls.enableDamping,
      };
      controls.enabled = false;
      shell.setLeftOptics(false);
      applyCatCorner();
    } else {
      const saved = catLock;
      catLock = null;
      shell.setLeftOptics(true);
      camera.position.copy(saved.position);
      controls.target.copy(saved.target);
      camera.zoom = saved.zoom;
      camera.fov = saved.fov;
      camera.updateProjectionMatrix();
      controls.enabled = saved.enabled;
      controls.enableDamping = saved.damping;
      controls.update();
    }
  }

  // ---------------------------------------------------------------- sizes
  let hostWidth = 0;
  let hostHeight = 0;
  function resizeTargets() {
    if (!hostWidth || !hostHeight) return;
    const ratio = renderer.getPixelRatio();
    const sizes = renderSizes(hostWidth, hostHeight, ratio, { composer: state.tier === 'large' && post !== null, immersive: state.view === 'immersive' });
    if (post) {
      post.composer.setPixelRatio(sizes.composer.pixelRatio);
      post.composer.setSize(sizes.composer.width, sizes.composer.height);
    }
    for (const m of mirrors) m.target.setSize(sizes.mirror.width, sizes.mirror.height);
    refraction.setSize(sizes.refraction.width, sizes.refraction.height);
    fx.setBufferHeight(sizes.bufferHeight);
    parts.food?.setBufferHeight(sizes.bufferHeight);
  }

  function resize() {
    const width = host.clientWidth;
    const height = host.clientHeight;
    if (!width || !height) return;
    hostWidth = width;
    hostHeight = height;
    renderer.setPixelRatio(pixelRatioFor(window.devicePixelRatio, width, height));
    renderer.setSize(width, height, false);
    resizeTargets();
    const aspect = width / height;
    const changed = aspect !== camera.aspect;
    camera.aspect = aspect;
    camera.updateProjectionMatrix();
    if (state.view === 'immersive' && changed) applyVolume();
    if (catLock) applyCatCorner();
    else if (state.tier !== 'mini') setView(viewKind, transition === null);
  }

  let resizeQueued = 0;
  const observer = new ResizeObserver(() => {
    if (resizeQueued) return;
    resizeQueued = requestAnimationFrame(() => {
      resizeQueued = 0;
      resize();
    });
  });

  // ---------------------------------------------------------------- pointer
  const raycaster = new THREE.Raycaster();
  const ndc = new THREE.Vector2();
  function rayAt(x, y) {
    ndc.set(x, y);
    raycaster.setFromCamera(ndc, camera);
    const { origin, direction } = raycaster.ray;
    return { origin: origin.toArray(), dir: direction.toArray() };
  }
  function pointerNdc(event) {
    const r = canvas.getBoundingClientRect();
    return { x: ((event.clientX - r.left) / r.width) * 2 - 1, y: 1 - ((event.clientY - r.top) / r.height) * 2 };
  }
  const pick = (p) => pickWater(rayAt(p.x, p.y), volume.level, volume.halfWidth, volume.halfDepth);

  let press = null;
  let lastHover = null;
  canvas.addEventListener('pointerdown', (event) => {
    if (event.button !== 0) return;
    state.fishPointer = null;
    press = { x: event.clientX, y: event.clientY, dragged: false };
  });
  canvas.addEventListener('pointermove', (event) => {
    if (press && event.buttons) {
      if (Math.hypot(event.clientX - press.x, event.clientY - press.y) > DRAG_PIXELS) press.dragged = true;
      return;
    }
    if (event.pointerType !== 'mouse' || event.buttons) return;
    const p = pointerNdc(event);
    state.fishPointer = p;
    const hit = pick(p);
    const now = U.clockTime.value;
    if (hit && hoverRippleDue(now, hit, lastHover) && ripple(hit, false, 'hover')) lastHover = { time: now, x: hit.x, z: hit.z };
  });
  canvas.addEventListener('pointerup', (event) => {
    const down = press;
    press = null;
    if (!down || event.button !== 0 || down.dragged) return;
    if (Math.hypot(event.clientX - down.x, event.clientY - down.y) > DRAG_PIXELS) return;
    const p = pointerNdc(event);
    const decorId = parts.decor?.pick(rayAt(p.x, p.y), raycaster) ?? null;
    if (decorId !== null) {
      onDecorPick(decorId);
      return;
    }
    const water = pick(p);
    if (water) {
      ripple(water, true, 'click');
      feed(water.x, water.z);
      return;
    }
    const front = pickMiddle(rayAt(p.x, p.y), volume.level, volume.halfWidth);
    if (front) {
      ripple({ x: front.x, z: 0 }, false, 'click');
      feed(front.x, 0);
    }
  });
  for (const type of ['pointercancel', 'pointerleave']) {
    canvas.addEventListener(type, () => {
      state.fishPointer = null;
    });
  }

  let lastDesktop = null;
  function desktopPointer(f) {
    if (state.view !== 'immersive' || state.sleeping) return;
    const p = fractionToPointer(f, false);
    if (!p) {
      state.fishPointer = null;
      state.desktopPointer = null;
      return;
    }
    const last = state.desktopPointer;
    if (last && Math.hypot(f.x - last.x, f.y - last.y) < DESKTOP_MIN_MOVE) return;
    state.desktopPointer = { x: f.x, y: f.y };
    state.fishPointer = p;
    const now = U.clockTime.value;
    if (lastDesktop !== null && now - lastDesktop < DESKTOP_INTERVAL) return;
    const hit = pick(p);
    if (hit && ripple(hit, false, 'desktop')) lastDesktop = now;
  }

  function miniWallpaperPointer(f) {
    if (state.tier !== 'mini') return;
    state.fishPointer = fractionToPointer(f, true);
  }

  // ---------------------------------------------------------------- fish
  let jobs = Promise.resolve();
  const wakes = new Map();
  const nextFrame = () => new Promise((done) => requestAnimationFrame(() => done()));

  async function reconcileNow() {
    const wanted = wantedFish(state.drawFish);
    state.wanted = wanted.length;
    const { skins, school } = parts;
    if (!skins || !school) return live.size;
    const changed = wanted.filter((e) => live.get(e.key)?.signature !== e.signature);
    const results = await Promise.allSettled(changed.map((e) => skins.prepare(e.record)));
    const failed = results.find((r) => r.status === 'rejected');
    if (failed) {
      for (const r of results) if (r.status === 'fulfilled') skins.dispose(r.value);
      throw failed.reason;
    }
    const prepared = new Map(changed.map((e, k) => [e.key, results[k].value]));
    const wantedByKey = new Map(wanted.map((e) => [e.key, e]));
    for (const [key, entry] of live) {
      if (wantedByKey.get(key)?.signature === entry.signature) continue;
      parts.ink?.remove(entry.fish);
      school.remove(entry.fish);
      wakes.delete(entry.fish);
      skins.dispose(entry.texture);
      live.delete(key);
    }
    for (let i = 0; i < wanted.length; i++) {
      const e = wanted[i];
      if (live.has(e.key)) continue;
      const skin = prepared.get(e.key);
      const slot = spawnSlot(i, e.small, state.tier, bounds, volume.level);
      const fish = school.add({ entry: e, skin, slot, inkWater, light: fishLight(state.scene), waterHue: U.waterHue.value });
      live.set(e.key, { fish, texture: skin, signature: e.signature });
      parts.ink?.register(fish, skin);
      if (i % 4 === 3) await nextFrame();
    }
    return live.size;
  }

  // Jobs run one after another; a failed job does not stop later ones.
  function reconcile() {
    const job = jobs.then(reconcileNow);
    jobs = job.catch(noop);
    return job;
  }

  // Weak ripples where fish break the surface or brush a side wall.
  function fishWakes() {
    const school = parts.school;
    if (!school) return;
    const now = U.clockTime.value;
    for (const { fish } of live.values()) {
      const head = school.head(fish);
      const { source, memo } = fishWake(head, wakes.get(fish) ?? null, volume.level, volume.halfWidth, now, school.atCatGlass(fish));
      wakes.set(fish, memo);
      if (source) ripple(head, false, source);
    }
  }

  // What the cat glass controller needs of the scene: the tank's geometry,
  // a world point as page fractions, and a page fraction back onto the
  // front glass.
  const catGlassPort = Object.freeze({
    geometry: () => ({
      halfWidth: volume.halfWidth,
      halfDepth: volume.halfDepth,
      bounds,
      atCatCorner: catLock !== null,
      aspect: camera.aspect,
    }),
    toPage(p) {
      const v = new THREE.Vector3(p[0], p[1], p[2]).project(camera);
      return { x: (v.x + 1) / 2, y: (1 - v.y) / 2 };
    },
    fromPage(f) {
      if (!hostWidth || !hostHeight) return null;
      return pickPlaneZ(rayAt(2 * f.x - 1, 1 - 2 * f.y), volume.halfDepth);
    },
  });

  // ---------------------------------------------------------------- frame
  const mirrorTarget = new THREE.Vector3();
  function renderMirror(k) {
    const m = mirrors[k];
    const c = m.camera;
    c.copy(camera);
    c.position.set(2 * m.x - camera.position.x, camera.position.y, camera.position.z);
    mirrorTarget.set(2 * m.x - controls.target.x, controls.target.y, controls.target.z);
    c.lookAt(mirrorTarget);
    c.updateMatrixWorld();
    c.layers.set(0);
    m.matrix.multiplyMatrices(c.projectionMatrix, c.matrixWorldInverse);
    renderer.setRenderTarget(m.target);
    renderer.render(scene, c);
  }

  function advance(dt) {
    U.clockTime.value += dt;
    U.flow.value += dt * params.speed;
    U.amplitude.value = params.wave;
    U.caustic.value = params.caustic;
    U.rays.value = params.rays;
    U.wetReflect.value = params.reflection;
    parts.decor?.update(dt, scene);
    parts.catGlass?.step(dt);
    parts.food?.update(dt);
    parts.school?.pointer(state.fishPointer);
    parts.school?.update(dt, scene);
    fishWakes();
    parts.school?.setNight(state.scene === 'night' || state.scene === 'off' ? 1 : 0);
    parts.ink?.update(dt, renderer.getDrawingBufferSize(new THREE.Vector2()).y, Math.min(volume.scale.x, volume.scale.y));
  }

  function renderFrame(dt) {
    renderer.info.reset();
    stepTransition(dt);
    controls.update();
    if (dt > 0) advance(dt);
    else parts.school?.fitSheets(camera);
    sim.step(U.clockTime.value, U.flow.value, params.wave);
    U.waterSimTex.value = sim.waterTexture;
    U.causticsTex.value = sim.causticsTexture;
    fx.update(U.clockTime.value, U.flow.value);

    renderer.shadowMap.needsUpdate = forceShadows || redrawShadows(state.frame);
    forceShadows = false;
    camera.layers.set(0);
    renderer.setRenderTarget(refraction);
    renderer.render(scene, camera);
    for (const k of mirrorsFor(state.frame, state.view === 'immersive')) renderMirror(k);
    camera.layers.enable(LAYER_OPTICS);
    renderer.setRenderTarget(null);
    if (state.tier === 'large' && post) post.composer.render(dt);
    else renderer.render(scene, camera);
    state.frame++;
  }

  function schedule() {
    if (state.sleeping || state.contextLost || !pacer.running || pending) return;
    pending = requestAnimationFrame(onFrame);
  }
  function cancelFrame() {
    if (pending) cancelAnimationFrame(pending);
    pending = 0;
  }
  function onFrame(now) {
    pending = 0;
    if (state.sleeping || state.contextLost || !pacer.running) return;
    const dt = pacer.tick(now);
    if (dt === null) {
      pending = requestAnimationFrame(onFrame);
      return;
    }
    renderFrame(dt);
    schedule();
  }

  function setRenderBudget(fps) {
    if (!pacer.setBudget(fps, performance.now())) return;
    if (fps === 0) cancelFrame();
    else schedule();
  }

  function setSleepingState(on) {
    const sleeping = state.view === 'immersive' && Boolean(on);
    if (sleeping === state.sleeping) return;
    state.sleeping = sleeping;
    if (sleeping) cancelFrame();
    else {
      pacer.reset(performance.now());
      schedule();
    }
  }

  // ---------------------------------------------------------------- context
  canvas.addEventListener('webglcontextlost', (event) => {
    event.preventDefault();
    state.contextLost = true;
    cancelFrame();
  });
  canvas.addEventListener('webglcontextrestored', () => {
    const old = environment;
    environment = buildEnvironment(renderer, halfFloat);
    scene.environment = environment.pmrem.texture;
    for (const m of opticsMaterials()) setEnvironment(m, environment.cube);
    old.dispose();
    state.frame = 0;
    state.contextLost = false;
    renderer.shadowMap.needsUpdate = true;
    forceShadows = true;
    resize();
    pacer.reset(performance.now());
    schedule();
  });

  // ---------------------------------------------------------------- handle
  function setDecor(items, puff) {
    state.decorItems = Array.isArray(items) ? items : [];
    state.decorPuff = puff ?? null;
    parts.decor?.set([...state.decorItems, ...state.plants], state.decorPuff);
    rebuildObstacles();
  }

  const handle = {
    // Null until the cat glass controller exists; it is built on catGlassPort.
    get catGlass() {
      return parts.catGlass;
    },
    setPresentation,
    setTheme(sceneName) {
      if (isScene(sceneName)) setTheme(sceneName);
    },
    setMiniAttached,
    setRenderBudget,
    setSleeping: setSleepingState,
    desktopPointer,
    miniWallpaperPointer,
    setDrawFish(list) {
      state.drawFish = Array.isArray(list) ? list.filter((f) => f && f.inTank === true) : [];
      return reconcile();
    },
    setFishRoster(list) {
      state.roster = Array.isArray(list) ? list : [];
      return reconcile();
    },
    setDecor,
    setDrawPlants(list) {
      state.plants = plantDecor(list);
      setDecor(state.decorItems, null);
    },
    previewDecorDrag(id, pose) {
      state.dragPreview = id === undefined || id === null ? null : { id, pose: pose ?? null };
      parts.decor?.preview(id, pose);
    },
    whenDecorReady() {
      return parts.decor?.ready() ?? Promise.resolve();
    },
    dropFood(x, z) {
      return feed(x, z);
    },
    setFxBrightness(mode) {
      if (!Object.hasOwn(FX_GLOW, mode)) return false;
      state.fxBrightness = mode;
      parts.ink?.setBrightness(mode);
      parts.food?.setGlow(FX_GLOW[mode]);
      return true;
    },
    triggerRipple(point, strong = true) {
      return ripple(point, strong, 'external');
    },
    project(p) {
      return new THREE.Vector3(p[0], p[1], p[2]).project(camera).toArray();
    },
    inspect() {
      const info = renderer.info;
      return {
        tier: state.tier,
        view: state.view,
        coverage: state.coverage,
        viewMode: state.viewMode,
        scene: state.scene,
        budget: pacer.budget,
        sleeping: state.sleeping,
        contextLost: state.contextLost,
        attached: catLock !== null,
        frame: state.frame,
        clock: U.clockTime.value,
        ripples: state.ripples,
        foodDrops: state.foodDrops,
        fxBrightness: state.fxBrightness,
        postProcessing: post !== null,
        fish: { count: live.size, wanted: state.wanted },
        decor: { items: state.decorItems.length, plants: state.plants.length, puff: state.decorPuff, drag: state.dragPreview },
        pointer: state.fishPointer,
        bounds,
        volume: { width: volume.width, depth: volume.depth, height: volume.height, level: volume.level },
        camera: { position: camera.position.toArray(), target: controls.target.toArray(), fov: camera.fov, far: camera.far, aspect: camera.aspect },
        pixelRatio: renderer.getPixelRatio(),
        renderer: {
          calls: info.render.calls,
          triangles: info.render.triangles,
          points: info.render.points,
          programs: info.programs?.length ?? 0,
          textures: info.memory.textures,
          geometries: info.memory.geometries,
        },
        uniforms: uniformValues(U),
      };
    },
    loaded: null,
  };

  // ---------------------------------------------------------------- start
  setTheme('day');
  setPresentation('mini', 'windowed', 'orbit3d');
  resize();
  observer.observe(host);
  handle.loaded = reconcile();
  schedule();
  return handle;
}
