// The decor on the tank floor: the studio's decor items and the user's
// drawn plants as objects on the sand, scanned from the embedded models
// where a kind has them and built procedurally otherwise (or when they
// fail), and the obstacle records the fish steer by: each object's world
// box and the solid cells its rigid parts fill.
//
// createDecorScene(scene, U, ground, onBoundsChanged, options) → {
//   set(items, puffId) → obstacles     place, rebuild and dispose objects
//   update(dt, lightScene)             glow, flame, sway, bubbles, puff
//   previewDrag(id, pose | null)       move one mesh for a drag, nothing else
//   setTankScale({x, y, z}) → obstacles | undefined
//   pick(ray) → id | null
//   whenReady() → Promise              loads in flight (models and plants)
//   inspect() → [{ id, kind, cells, source, … }]
//   dispose()
// }
// ground(x, z): sand height in base-tank units. onBoundsChanged(obstacles)
// is called whenever a load changes what the fish must avoid.
// options: { translationCache, loadModel(file) → Promise<Object3D>,
// loadImage(url, size?) → Promise<{width, height, data}>, log(...args) }.
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
import { collisionDetail, translateCells } from './decor-3d/cells.js';
import { browserImageLoader, createPlantBody, plantSignature } from './decor-3d/drawn-plant.js';
import { bubbleStrings, dustPuff } from './decor-3d/effects.js';
import { createMapCache } from './decor-3d/maps.js';
import { createMaterials } from './decor-3d/materials.js';
import { buildProcedural } from './decor-3d/procedural.js';
import { DRAWN_PLANT, DRIFTWOOD_GAP, SCALE_RANGE, SINK, hasRecipe, isDecorKind, isFoliageKind, isSolidKind, modelUrl } from './decor-3d/recipes.js';
import { buildScanned, createModelLibrary } from './decor-3d/scanned.js';
import { createContactShadow } from './decor-3d/shadow.js';
import { clamp } from './lib/math.js';
import { receiver } from './shaders.js';

export { collisionDetail } from './decor-3d/cells.js';

const noop = () => {};
const NIGHT = Object.freeze({ day: 0, sunset: 0.58, night: 1, off: 1 });
const EMISSIVE_PULSE = Object.freeze({
  window: (t) => 1 + 0.08 * Math.sin(2.6 * t) + 0.04 * Math.sin(7.1 * t),
  crystal: (t) => 1 + 0.25 * Math.sin(1.7 * t),
  pearl: (t) => 1 + 0.23 * Math.sin(2.2 * t),
});

// The page's loader: the embedded model file beside this module.
function loadModelFile(file) {
  const url = new URL(modelUrl(file), import.meta.url).href;
  return new GLTFLoader().loadAsync(url).then((gltf) => gltf.scene);
}

// The pose the scene places, or null for an item it does not show.
function readPose(item) {
  const p = item?.pose;
  if (!p || typeof p !== 'object') return null;
  const finite = (v, fallback) => (Number.isFinite(v) ? v : fallback);
  return { x: finite(p.x, 0), z: finite(p.z, 0), yaw: finite(p.yaw, 0), scale: clamp(finite(p.scale, 1), SCALE_RANGE.min, SCALE_RANGE.max) };
}

const isShownKind = (kind) => kind === DRAWN_PLANT || isDecorKind(kind);

export function createDecorScene(scene, U, ground, onBoundsChanged = noop, options = {}) {
  const translationCache = options.translationCache === true;
  const log = typeof options.log === 'function' ? options.log : (...args) => console.warn(...args);
  const library = createModelLibrary(typeof options.loadModel === 'function' ? options.loadModel : loadModelFile);
  const loadImage = typeof options.loadImage === 'function' ? options.loadImage : browserImageLoader;
  const report = typeof onBoundsChanged === 'function' ? onBoundsChanged : noop;

  const root = new THREE.Group();
  root.name = 'decor';
  scene.add(root);
  const maps = createMapCache();
  const materials = createMaterials(U, maps);
  const live = new Map();
  const failedKinds = new Set();
  const readyModels = new Map();
  const pendingKinds = new Set();
  const loads = new Set();
  const puffs = [];
  const tankScale = { x: U.tankScale?.value?.x ?? 1, y: U.tankScale?.value?.y ?? 1, z: U.tankScale?.value?.z ?? 1 };
  let items = [];
  let preview = null;
  let clock = 0;
  let disposed = false;

  const lookup = (id) => live.get(id) ?? live.get(Number(id)) ?? live.get(String(id));

  // ------------------------------------------------------------ bodies

  function attach(obj, built, own) {
    obj.group.add(built.group);
    obj.bodies.push({ group: built.group, own });
    obj.sway.push(...built.sway);
    if (built.glow) {
      obj.glow = built.glow;
      obj.glowPulse = built.glowPulse ?? null;
      if (!built.glow.parent) built.group.add(built.glow);
    }
    if (built.light) obj.light = built.light;
    if (built.flame) obj.flame = built.flame;
    if (built.emitters.length > 0) {
      const strings = bubbleStrings(built.emitters, obj.phase * 10);
      built.group.add(strings.mesh);
      obj.bubbles.push(strings);
    }
  }

  function clearBodies(obj) {
    for (const b of obj.bodies) {
      obj.group.remove(b.group);
      freeBody(b);
    }
    Object.assign(obj, { bodies: [], sway: [], bubbles: [], glow: null, glowPulse: null, light: null, flame: null });
  }

  // Scanned geometry is shared by every object of its kind and kept.
  function freeBody(b) {
    b.group.traverse((o) => {
      if (o.isInstancedMesh) o.dispose();
      else if (o.isSprite) o.material.dispose();
      else if (o.isLight) o.dispose();
      else if (o.isMesh && (b.own || o.userData.own || o.userData.flame)) o.geometry.dispose();
      if (o.userData.flame) o.material.dispose();
    });
  }

  function createObject(item, kind, id) {
    const obj = {
      id,
      kind,
      group: new THREE.Group(),
      bodies: [],
      sway: [],
      bubbles: [],
      glow: null,
      glowPulse: null,
      light: null,
      flame: null,
      phase: live.size * 1.37 + 0.4,
      box: new THREE.Box3(),
      detail: null,
      cellBuilds: 0,
      transformKey: null,
      position: new THREE.Vector3(Number.NaN, 0, 0),
      pose: null,
      scan: false,
      loading: false,
      plant: null,
      signature: null,
      shadow: createContactShadow(),
      disposed: false,
    };
    obj.group.userData.decorId = id;
    obj.group.name = `decor-${kind}`;
    root.add(obj.group, obj.shadow.mesh);
    if (kind === DRAWN_PLANT) {
      obj.signature = plantSignature(item);
      obj.plant = createPlantBody(item, { receiverPatch: (m, o) => receiver(m, U, { prop: true, ...o }), loadImage });
      obj.group.add(obj.plant.group);
      if (obj.plant.swaying) obj.sway.push(obj.plant.mesh);
      obj.glow = obj.plant.glow;
      loadPlant(obj);
    } else if (hasRecipe(kind) && !failedKinds.has(kind)) {
      obj.scan = true;
      if (kind === 'red_rotala') attach(obj, buildProcedural(kind, materials), true);
      if (readyModels.has(kind)) attach(obj, scannedBody(kind), false);
      else {
        obj.loading = true;
        requestKind(kind);
      }
    } else attach(obj, buildProcedural(kind, materials), true);
    return obj;
  }

  function scannedBody(kind) {
    const built = buildScanned(kind, readyModels.get(kind), materials);
    if (kind === 'red_rotala') built.emitters.length = 0;
    return built;
  }

  function disposeObject(obj) {
    obj.disposed = true;
    if (preview?.obj === obj) preview = null;
    clearBodies(obj);
    obj.plant?.dispose();
    root.remove(obj.group, obj.shadow.mesh);
    obj.shadow.dispose();
    live.delete(obj.id);
  }

  // ------------------------------------------------------------ loads

  function track(promise) {
    loads.add(promise);
    promise.finally(() => loads.delete(promise));
    return promise;
  }

  function requestKind(kind) {
    if (pendingKinds.has(kind)) return;
    pendingKinds.add(kind);
    const p = library.kind(kind).then(
      (models) => {
        if (disposed) return;
        readyModels.set(kind, models);
        for (const obj of live.values()) {
          if (obj.kind !== kind || !obj.loading) continue;
          obj.loading = false;
          attach(obj, scannedBody(kind), false);
          remeasure(obj);
        }
      },
      (error) => {
        if (disposed) return;
        failedKinds.add(kind);
        log(`[decor-3d] ${kind}:`, error?.message ?? String(error));
        for (const obj of live.values()) {
          if (obj.kind !== kind || !obj.scan) continue;
          clearBodies(obj);
          obj.scan = false;
          obj.loading = false;
          attach(obj, buildProcedural(kind, materials), true);
          remeasure(obj);
        }
      },
    );
    track(
      p.finally(() => {
        pendingKinds.delete(kind);
        if (!disposed) report(obstacles());
      }),
    );
  }

  function loadPlant(obj) {
    track(
      obj.plant
        .load()
        .then((shown) => {
          if (shown && !obj.disposed) remeasure(obj);
        })
        .catch((error) => log('[decor-3d] drawn_plant:', error?.message ?? String(error)))
        .finally(() => {
          if (!obj.disposed && !disposed) report(obstacles());
        }),
    );
  }

  // ------------------------------------------------------------ placement

  function worldPosition(pose, kind) {
    const g = ground(pose.x, pose.z);
    const y = (Number.isFinite(g) ? g : 0.25) * tankScale.y - (kind === 'glass_diffuser' ? SINK.glass_diffuser : SINK.other);
    return new THREE.Vector3(pose.x * tankScale.x, y, pose.z * tankScale.z);
  }

  const glass = () => ({ halfWidth: (U.tankWidth?.value ?? 4.6 * tankScale.x) / 2, halfDepth: (U.tankDepth?.value ?? 4.6 * tankScale.z) / 2 });
  const groundWorld = (x, z) => {
    const g = ground(x / tankScale.x, z / tankScale.z);
    return (Number.isFinite(g) ? g : 0.25) * tankScale.y;
  };

  function place(obj, pose) {
    obj.pose = pose;
    const at = worldPosition(pose, obj.kind);
    const key = `${pose.yaw}|${pose.scale}|${tankScale.x}|${tankScale.y}|${tankScale.z}`;
    if (obj.transformKey === key && obj.position.equals(at)) return;
    if (translationCache && obj.transformKey === key && !obj.box.isEmpty()) {
      const delta = at.clone().sub(obj.position);
      obj.group.position.copy(at);
      obj.group.updateMatrixWorld(true);
      obj.position.copy(at);
      obj.box.translate(delta);
      if (obj.detail) obj.detail = translateCells(obj.detail, delta);
      obj.shadow.place(obj.box, groundWorld, glass());
      return;
    }
    obj.group.position.copy(at);
    obj.group.rotation.set(0, pose.yaw, 0);
    obj.group.scale.setScalar(pose.scale);
    obj.group.updateMatrixWorld(true);
    obj.position.copy(at);
    obj.transformKey = key;
    obj.box = measure(obj);
    obj.shadow.place(obj.box, groundWorld, glass());
    obj.detail = null;
    if ((obj.scan || isSolidKind(obj.kind)) && !obj.box.isEmpty()) {
      obj.detail = collisionDetail(obj.box, rigidTriangles(obj), { arch: obj.kind === 'azalea_driftwood' });
      obj.cellBuilds++;
    }
  }

  function remeasure(obj) {
    obj.transformKey = null;
    if (obj.pose) place(obj, obj.pose);
  }

  const isEffect = (o) => o.userData.effect === true || o.isSprite || o.isPoints || o.isLight || o.isInstancedMesh;

  function eachBodyMesh(obj, fn) {
    const walk = (o) => {
      if (!o.visible || isEffect(o)) return;
      if (o.isMesh) fn(o);
      for (const c of o.children) walk(c);
    };
    walk(obj.group);
  }

  // World bounds of the visible meshes, effects left out.
  function measure(obj) {
    const box = new THREE.Box3();
    eachBodyMesh(obj, (mesh) => box.expandByObject(mesh, true));
    return box;
  }

  // World triangles of the parts that do not bend.
  function rigidTriangles(obj) {
    const meshes = [];
    let count = 0;
    eachBodyMesh(obj, (mesh) => {
      if (mesh.userData.flexible || mesh.userData.softFoliage || mesh.userData.flame) return;
      const g = mesh.geometry;
      const n = g.index ? g.index.count : g.attributes.position.count;
      meshes.push(mesh);
      count += n - (n % 3);
    });
    const out = new Float32Array(count * 3);
    const v = new THREE.Vector3();
    let k = 0;
    for (const mesh of meshes) {
      const g = mesh.geometry;
      const pos = g.attributes.position;
      const index = g.index;
      const n = index ? index.count : pos.count;
      for (let i = 0; i + 2 < n + 0; i += 3) {
        for (let c = 0; c < 3; c++) {
          v.fromBufferAttribute(pos, index ? index.getX(i + c) : i + c).applyMatrix4(mesh.matrixWorld);
          out[k++] = v.x;
          out[k++] = v.y;
          out[k++] = v.z;
        }
      }
    }
    return out.subarray(0, k);
  }

  // ------------------------------------------------------------ records

  function gapOf(obj) {
    if (obj.kind !== 'azalea_driftwood' || !obj.scan || obj.loading) return null;
    return obj.group.localToWorld(new THREE.Vector3(DRIFTWOOD_GAP.x, DRIFTWOOD_GAP.y, DRIFTWOOD_GAP.z));
  }

  function obstacles() {
    const out = [];
    for (const obj of live.values()) {
      const foliage = isFoliageKind(obj.kind);
      if (!foliage && !isSolidKind(obj.kind)) continue;
      if (obj.box.isEmpty()) continue;
      out.push(Object.freeze({ id: obj.id, kind: obj.kind, box: obj.box.clone(), detail: obj.detail, gap: gapOf(obj), foliage }));
    }
    return out;
  }

  // ------------------------------------------------------------ preview

  function endPreview() {
    if (!preview) return;
    const { obj, position } = preview;
    preview = null;
    if (obj.disposed) return;
    obj.group.position.copy(position);
    obj.group.updateMatrixWorld(true);
  }

  // ------------------------------------------------------------ set

  function set(list, puff) {
    try {
      endPreview();
      items = Array.isArray(list) ? list : [];
      const listed = new Set();
      for (const item of items) {
        const kind = item?.kind;
        const id = item?.id;
        if (id === undefined || id === null || !isShownKind(kind) || listed.has(id)) continue;
        const pose = readPose(item);
        if (!pose) continue;
        let obj = live.get(id);
        if (obj && (obj.kind !== kind || (kind === DRAWN_PLANT && obj.signature !== plantSignature(item)))) {
          disposeObject(obj);
          obj = null;
        }
        if (!obj) {
          obj = createObject(item, kind, id);
          live.set(id, obj);
        }
        listed.add(id);
        place(obj, pose);
      }
      for (const obj of [...live.values()]) if (!listed.has(obj.id)) disposeObject(obj);
      if (puff !== undefined && puff !== null) {
        const obj = lookup(puff);
        if (obj) {
          const p = dustPuff(obj.position.clone().add(new THREE.Vector3(0, 0.05, 0)));
          root.add(p.points);
          puffs.push(p);
        }
      }
      return obstacles();
    } catch (error) {
      log('[decor-3d] set failed safely:', error);
      return [];
    }
  }

  // ------------------------------------------------------------ frame

  function update(dt, lightScene) {
    if (!(dt > 0)) return;
    clock += dt;
    const t = clock;
    const night = NIGHT[lightScene] ?? 0;
    const flow = U.flow?.value ?? t;
    const amp = Math.min(1.6, Math.max(0, U.amplitude?.value ?? 0.33));
    const level = U.tankLevel?.value ?? 7.96;
    for (const e of materials.emissive) {
      const goal = e.base * (1 + 0.73 * night) * (EMISSIVE_PULSE[e.key]?.(t) ?? 1);
      e.material.emissiveIntensity += (goal - e.material.emissiveIntensity) * (1 - Math.exp(-6 * dt));
    }
    for (const obj of live.values()) {
      if (obj.light) obj.light.intensity = (0.62 + 2.05 * night) * (1 + 0.06 * Math.sin(2.6 * t) + 0.035 * Math.sin(7.1 * t));
      const plantPulse = obj.plant ? 1 + 0.14 * Math.sin(2.1 * t + obj.phase) : 1;
      if (obj.glow) {
        const pulse = obj.glowPulse ? obj.glowPulse(t) : plantPulse;
        obj.glow.material.opacity = obj.glow.userData.baseOpacity * (0.32 + 0.68 * night) * pulse;
      }
      if (obj.plant?.glowing) {
        const m = obj.plant.material;
        const goal = obj.plant.baseGlow * (1 + 2.85 * night) * plantPulse;
        m.emissiveIntensity += (goal - m.emissiveIntensity) * (1 - Math.exp(-8 * dt));
      }
      for (const mesh of obj.sway) {
        mesh.rotation.x = 0.018 * amp * Math.sin(0.94 * flow + obj.phase + 0.7 * Math.sin(0.5 * t));
        mesh.rotation.z = 0.018 * amp * Math.sin(0.83 * flow + 1.3 * obj.phase + 0.6 * Math.cos(0.43 * t));
      }
      for (const b of obj.bubbles) b.update(t + obj.phase * 3, level, obj.pose?.scale ?? 1);
    }
    for (let i = puffs.length - 1; i >= 0; i--) {
      if (!puffs[i].update(dt)) {
        root.remove(puffs[i].points);
        puffs[i].dispose();
        puffs.splice(i, 1);
      }
    }
  }

  // ------------------------------------------------------------ handle

  const raycaster = new THREE.Raycaster();

  return {
    set,
    update,
    previewDrag(id, pose) {
      endPreview();
      if (id === undefined || id === null || !pose || !Number.isFinite(pose.x) || !Number.isFinite(pose.z)) return;
      const obj = lookup(id);
      if (!obj) return;
      preview = { obj, position: obj.group.position.clone() };
      obj.group.position.copy(worldPosition({ x: pose.x, z: pose.z }, obj.kind));
      obj.group.updateMatrixWorld(true);
    },
    setTankScale(scale) {
      const next = { x: Number(scale?.x), y: Number(scale?.y), z: Number(scale?.z) };
      if (![next.x, next.y, next.z].every((v) => Number.isFinite(v) && v > 0)) return undefined;
      if (next.x === tankScale.x && next.y === tankScale.y && next.z === tankScale.z) return undefined;
      Object.assign(tankScale, next);
      return set(items, null);
    },
    pick(ray) {
      try {
        if (ray instanceof THREE.Ray) raycaster.ray.copy(ray);
        else if (ray?.origin && ray?.dir) raycaster.ray.set(new THREE.Vector3(...ray.origin), new THREE.Vector3(...ray.dir).normalize());
        else return null;
        for (const hit of raycaster.intersectObject(root, true)) {
          if (isEffect(hit.object)) continue;
          for (let o = hit.object; o && o !== root; o = o.parent) if (o.userData.decorId !== undefined) return o.userData.decorId;
        }
        return null;
      } catch {
        return null;
      }
    },
    whenReady() {
      return Promise.all([...loads]).then(noop, noop);
    },
    obstacles,
    inspect() {
      return [...live.values()].map((obj) => {
        const source = obj.plant ? DRAWN_PLANT : obj.loading ? 'loading' : obj.scan ? 'gltf' : 'procedural';
        const softFoliage = obj.group.getObjectsByProperty('isMesh', true).some((m) => m.userData.softFoliage);
        return {
          id: obj.id,
          kind: obj.kind,
          cells: obj.detail ? obj.detail.length : 0,
          cellBuilds: obj.cellBuilds,
          source,
          loaded: obj.plant ? obj.plant.loaded : !obj.loading,
          glow: Boolean(obj.glow),
          sway: obj.sway.length > 0,
          softFoliage,
          bottom: obj.box.isEmpty() ? null : obj.box.min.y,
          min: obj.box.isEmpty() ? null : obj.box.min.toArray(),
          max: obj.box.isEmpty() ? null : obj.box.max.toArray(),
          bubbles: obj.bubbles.reduce((n, b) => n + b.visible, 0),
        };
      });
    },
    dispose() {
      disposed = true;
      for (const obj of [...live.values()]) disposeObject(obj);
      for (const p of puffs) p.dispose();
      puffs.length = 0;
      materials.dispose();
      maps.dispose();
      scene.remove(root);
    },
  };
}
