// The decor on the tank floor: the studio's decor items and the user's
// drawn plants as objects on the sand, scanned from the embedded models
// where a kind has them and built procedurally otherwise (or when they
// fail), and the obstacle records the fish steer by: each object's world
// box and the solid cells its rigid parts fill. The parts live in
// decor-3d/: the objects, their loads, placement, obstacles and motion.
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
import { createDecorAnimation } from './decor-3d/animation.js';
import { browserImageLoader } from './decor-3d/drawn-plant.js';
import { createDecorLoads } from './decor-3d/loading.js';
import { createMapCache } from './decor-3d/maps.js';
import { createMaterials } from './decor-3d/materials.js';
import { createObject, describeObject, disposeObject, isShownKind, isStale } from './decor-3d/objects.js';
import { obstaclesOf } from './decor-3d/obstacles.js';
import { createDragPreview, createPlacement, isEffect, readPose } from './decor-3d/placement.js';
import { modelUrl } from './decor-3d/recipes.js';
import { createModelLibrary } from './decor-3d/scanned.js';

export { collisionDetail } from './decor-3d/cells.js';

const noop = () => {};

// The page's loader: the embedded model file beside this module.
function loadModelFile(file) {
  const url = new URL(modelUrl(file), import.meta.url).href;
  return new GLTFLoader().loadAsync(url).then((gltf) => gltf.scene);
}

export function createDecorScene(scene, U, ground, onBoundsChanged = noop, options = {}) {
  const log = typeof options.log === 'function' ? options.log : (...args) => console.warn(...args);
  const loadImage = typeof options.loadImage === 'function' ? options.loadImage : browserImageLoader;
  const report = typeof onBoundsChanged === 'function' ? onBoundsChanged : noop;

  const root = new THREE.Group();
  root.name = 'decor';
  scene.add(root);
  const maps = createMapCache();
  const materials = createMaterials(U, maps);
  const live = new Map();
  const placement = createPlacement(U, ground, { translationCache: options.translationCache === true });
  const preview = createDragPreview(placement);
  const animation = createDecorAnimation(U, materials, root);
  const obstacles = () => obstaclesOf(live.values());
  const loads = createDecorLoads({
    library: createModelLibrary(typeof options.loadModel === 'function' ? options.loadModel : loadModelFile),
    materials,
    live,
    remeasure: placement.remeasure,
    settled: () => report(obstacles()),
    log,
  });
  let items = [];

  const lookup = (id) => live.get(id) ?? live.get(Number(id)) ?? live.get(String(id));

  function remove(obj) {
    preview.forget(obj);
    disposeObject(obj, root);
    live.delete(obj.id);
  }

  function show(item, id) {
    let obj = live.get(id);
    if (obj && isStale(obj, item)) {
      remove(obj);
      obj = null;
    }
    if (!obj) {
      obj = createObject(item, item.kind, id, { root, U, loadImage, phase: live.size * 1.37 + 0.4 });
      loads.dress(obj);
      live.set(id, obj);
    }
    return obj;
  }

  // Places the listed items, builds the new ones and frees the rest; puff:
  // the id of a piece just put down.
  function set(list, puff) {
    try {
      preview.end();
      items = Array.isArray(list) ? list : [];
      const listed = new Set();
      for (const item of items) {
        const id = item?.id;
        if (id === undefined || id === null || !isShownKind(item?.kind) || listed.has(id)) continue;
        const pose = readPose(item);
        if (!pose) continue;
        listed.add(id);
        placement.place(show(item, id), pose);
      }
      for (const obj of [...live.values()]) if (!listed.has(obj.id)) remove(obj);
      const puffed = puff === undefined || puff === null ? null : lookup(puff);
      if (puffed) animation.puff(puffed);
      return obstacles();
    } catch (error) {
      log('[decor-3d] set failed safely:', error);
      return [];
    }
  }

  const raycaster = new THREE.Raycaster();

  return {
    set,
    update: (dt, lightScene) => animation.update(live.values(), dt, lightScene),
    previewDrag(id, pose) {
      preview.end();
      if (id === undefined || id === null || !pose || !Number.isFinite(pose.x) || !Number.isFinite(pose.z)) return;
      preview.move(lookup(id), pose);
    },
    setTankScale(scale) {
      return placement.setTankScale(scale) ? set(items, null) : undefined;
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
    whenReady: loads.whenReady,
    obstacles,
    inspect: () => [...live.values()].map(describeObject),
    dispose() {
      loads.dispose();
      for (const obj of [...live.values()]) remove(obj);
      animation.dispose();
      materials.dispose();
      maps.dispose();
      scene.remove(root);
    },
  };
}
