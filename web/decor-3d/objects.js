// One decor object: its group on the sand, the bodies built into it (scanned
// or procedural, or a drawn plant's card), the effects those bodies carry
// and its contact shadow. Plain functions over the object record.
import * as THREE from 'three';
import { createPlantBody, plantSignature } from './drawn-plant.js';
import { bubbleStrings } from './effects.js';
import { DRAWN_PLANT, isDecorKind } from './recipes.js';
import { createContactShadow } from './shadow.js';
import { receiver } from '../shaders.js';

export const isShownKind = (kind) => kind === DRAWN_PLANT || isDecorKind(kind);

// Whether the object shown for an id no longer fits the item given for it.
export function isStale(obj, item) {
  return obj.kind !== item.kind || (item.kind === DRAWN_PLANT && obj.signature !== plantSignature(item));
}

// The record of a new object, its group and shadow in root. A drawn plant
// gets its card body at once (its image loads later); other kinds start
// bare and are given their bodies by the loads.
export function createObject(item, kind, id, { root, U, loadImage, phase }) {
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
    phase,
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
  }
  return obj;
}

// Adds a built body and takes over its effects. own: the body's geometry
// belongs to this object (scanned geometry is shared by its kind).
export function attach(obj, built, own) {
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

export function clearBodies(obj) {
  for (const b of obj.bodies) {
    obj.group.remove(b.group);
    freeBody(b);
  }
  Object.assign(obj, { bodies: [], sway: [], bubbles: [], glow: null, glowPulse: null, light: null, flame: null });
}

export function disposeObject(obj, root) {
  obj.disposed = true;
  clearBodies(obj);
  obj.plant?.dispose();
  root.remove(obj.group, obj.shadow.mesh);
  obj.shadow.dispose();
}

// What the tests and the tank report read of an object.
export function describeObject(obj) {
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
}
