// The scanned decor: specimens cut from the embedded models, baked into
// their object's own units by the kind's recipe, with the tank's material
// rules, the lantern's fire and the root's extra branches.
import * as THREE from 'three';
import { BUBBLE_EMITTERS, FLEXIBLE, SCAN_RECIPES, heightLift, recipeFiles } from './recipes.js';
import { lanternFire } from './effects.js';
import { barkBranches } from './procedural.js';

// Each file is fetched and parsed once; load(file) → Promise<Object3D>.
export function createModelLibrary(load) {
  const files = new Map();
  const kinds = new Map();
  const file = (name) => {
    if (!files.has(name))
      files.set(
        name,
        Promise.resolve().then(() => load(name)),
      );
    return files.get(name);
  };
  return {
    // Every model of a kind: Promise<Map file → Object3D>.
    kind(kind) {
      if (!kinds.has(kind)) {
        const names = recipeFiles(kind);
        kinds.set(
          kind,
          Promise.all(names.map(file)).then((roots) => {
            const models = new Map(names.map((n, i) => [n, roots[i]]));
            // A missing node fails the kind as a missing file does.
            bakedSpecimens(kind, models);
            return models;
          }),
        );
      }
      return kinds.get(kind);
    },
  };
}

// The meshes of one specimen's source, baked with their world transform.
function sourceMeshes(models, s) {
  const root = models.get(s.file);
  if (!root) throw new Error(`model ${s.file} is missing`);
  const source = s.node ? root.getObjectByName(s.node) : (root.getObjectByName(s.file) ?? root);
  if (!source) throw new Error(`node ${s.node} is missing from ${s.file}`);
  root.updateMatrixWorld(true);
  const out = [];
  source.traverse((o) => {
    if (o.isMesh && o.geometry?.attributes?.position) out.push({ geometry: o.geometry.clone().applyMatrix4(o.matrixWorld), material: o.material });
  });
  if (out.length === 0) throw new Error(`${s.node ?? s.file} has no mesh`);
  return out;
}

const cache = new WeakMap();
// The kind's specimens baked into the object's units, once per set of models:
// [{ spec, parts: [{ geometry, material }] }].
export function bakedSpecimens(kind, models) {
  let byKind = cache.get(models);
  if (!byKind) cache.set(models, (byKind = new Map()));
  if (byKind.has(kind)) return byKind.get(kind);
  const out = SCAN_RECIPES[kind].map((s) => {
    const parts = sourceMeshes(models, s);
    const box = new THREE.Box3();
    for (const p of parts) {
      p.geometry.computeBoundingBox();
      box.union(p.geometry.boundingBox);
    }
    const size = box.getSize(new THREE.Vector3());
    const centre = box.getCenter(new THREE.Vector3());
    const height = Math.max(size.y, 1e-6);
    const diagonal = Math.max(Math.hypot(size.x, size.z), 1e-6);
    const scale = Math.min(s.h / height, (2 * s.r) / diagonal);
    const lifted = Math.min(scale * heightLift(kind, s), s.h / height);
    const m = new THREE.Matrix4()
      .makeTranslation(s.x, s.y, s.z)
      .multiply(new THREE.Matrix4().makeRotationY(s.yaw))
      .multiply(new THREE.Matrix4().makeScale(scale, lifted, scale))
      .multiply(new THREE.Matrix4().makeTranslation(-centre.x, -box.min.y, -centre.z));
    for (const p of parts) {
      p.geometry.applyMatrix4(m);
      p.geometry.computeBoundingBox();
      p.geometry.computeBoundingSphere();
    }
    return { spec: s, parts };
  });
  byKind.set(kind, out);
  return out;
}

// A scanned body from loaded models: { group, sway, emitters, glow, light,
// flame, pulses }. m: the scene's materials.
export function buildScanned(kind, models, m) {
  const b = { group: new THREE.Group(), sway: [], emitters: [], glow: null, glowPulse: null, light: null, flame: null, pulses: [] };
  const lantern = kind === 'stone_lantern';
  let glassBox = null;
  for (const { spec, parts } of bakedSpecimens(kind, models)) {
    const flexible = spec.sway >= FLEXIBLE;
    for (const part of parts) {
      const g = part.geometry;
      const sway = spec.sway > 0 ? { base: g.boundingBox.min.y, height: Math.max(1e-3, g.boundingBox.max.y - g.boundingBox.min.y), strength: spec.sway } : null;
      const materials = [part.material].flat().map((source) => m.scannedFor(source, { lantern: lantern && !spec.node, sway, geometry: g }));
      const mesh = new THREE.Mesh(g, materials.length === 1 ? materials[0] : materials);
      mesh.userData.flexible = flexible;
      mesh.castShadow = !flexible && !materials.some((x) => x.transparent);
      mesh.receiveShadow = true;
      if (sway) b.sway.push(mesh);
      if (lantern && /glass/i.test(materials[0].name ?? '')) glassBox = g.boundingBox.clone();
      b.group.add(mesh);
    }
  }
  if (kind === 'azalea_driftwood') {
    for (const branch of barkBranches(m)) {
      branch.userData.own = true;
      b.group.add(branch);
    }
  }
  if (lantern && glassBox) {
    const fire = lanternFire(glassBox.getCenter(new THREE.Vector3()));
    b.group.add(fire.flame, fire.light, fire.glow);
    Object.assign(b, { flame: fire.flame, light: fire.light, glow: fire.glow });
  }
  for (const [k, anchor] of (BUBBLE_EMITTERS[kind] ?? []).entries()) {
    b.emitters.push({ anchor, period: 13.7 + 1.9 * k, count: 3, size: 0.02, speed: 0.5 });
  }
  return b;
}
