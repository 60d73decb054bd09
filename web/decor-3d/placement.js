// Where decor stands: an item's pose read and clamped, its world position on
// the sand at the tank's scale, its world box and the solid cells of its
// rigid parts, and the one object a drag moves for a preview.
import * as THREE from 'three';
import { collisionDetail, translateCells } from './cells.js';
import { SCALE_RANGE, SINK, isSolidKind } from './recipes.js';
import { BASE } from '../aquarium/tiers.js';
import { clamp } from '../lib/math.js';

// The sand height where ground() has none.
const FALLBACK_GROUND = 0.25;

// The pose the scene places, or null for an item it does not show.
export function readPose(item) {
  const p = item?.pose;
  if (!p || typeof p !== 'object') return null;
  const finite = (v, fallback) => (Number.isFinite(v) ? v : fallback);
  return { x: finite(p.x, 0), z: finite(p.z, 0), yaw: finite(p.yaw, 0), scale: clamp(finite(p.scale, 1), SCALE_RANGE.min, SCALE_RANGE.max) };
}

// Parts that are drawn but never collide or bound the object.
export const isEffect = (o) => o.userData.effect === true || o.isSprite || o.isPoints || o.isLight || o.isInstancedMesh;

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

// U: the shared uniforms (tank scale and glass size); ground(x, z): sand
// height in base-tank units; translationCache: a move that keeps yaw, scale
// and tank scale shifts the box and cells instead of measuring again.
export function createPlacement(U, ground, { translationCache = false } = {}) {
  const tankScale = { x: U.tankScale?.value?.x ?? 1, y: U.tankScale?.value?.y ?? 1, z: U.tankScale?.value?.z ?? 1 };

  function worldPosition(pose, kind) {
    const g = ground(pose.x, pose.z);
    const y = (Number.isFinite(g) ? g : FALLBACK_GROUND) * tankScale.y - (kind === 'glass_diffuser' ? SINK.glass_diffuser : SINK.other);
    return new THREE.Vector3(pose.x * tankScale.x, y, pose.z * tankScale.z);
  }

  const glass = () => ({
    halfWidth: (U.tankWidth?.value ?? BASE.width * tankScale.x) / 2,
    halfDepth: (U.tankDepth?.value ?? BASE.depth * tankScale.z) / 2,
  });
  const groundWorld = (x, z) => {
    const g = ground(x / tankScale.x, z / tankScale.z);
    return (Number.isFinite(g) ? g : FALLBACK_GROUND) * tankScale.y;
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

  // Measures again where the object stands, after its bodies changed.
  function remeasure(obj) {
    obj.transformKey = null;
    if (obj.pose) place(obj, obj.pose);
  }

  // Takes a new tank scale; false when it is unreadable or the same.
  function setTankScale(scale) {
    const next = { x: Number(scale?.x), y: Number(scale?.y), z: Number(scale?.z) };
    if (![next.x, next.y, next.z].every((v) => Number.isFinite(v) && v > 0)) return false;
    if (next.x === tankScale.x && next.y === tankScale.y && next.z === tankScale.z) return false;
    Object.assign(tankScale, next);
    return true;
  }

  return { worldPosition, place, remeasure, setTankScale };
}

// The object a drag moves: only its group, put back when the drag ends or
// the items are set again.
export function createDragPreview(placement) {
  let held = null;

  function end() {
    if (!held) return;
    const { obj, position } = held;
    held = null;
    if (obj.disposed) return;
    obj.group.position.copy(position);
    obj.group.updateMatrixWorld(true);
  }

  return {
    end,
    move(obj, pose) {
      end();
      if (!obj) return;
      held = { obj, position: obj.group.position.clone() };
      obj.group.position.copy(placement.worldPosition({ x: pose.x, z: pose.z }, obj.kind));
      obj.group.updateMatrixWorld(true);
    },
    // An object going away is not put back.
    forget(obj) {
      if (held?.obj === obj) held = null;
    },
  };
}
