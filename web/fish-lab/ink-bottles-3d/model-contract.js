// What a bottle model must hold before it replaces the procedural bottle:
// meshes under "GlassShell" nodes, exactly one mesh under "LiquidVolume"
// with some height, optional "Ornament_*" meshes and the optional empty
// anchors. The liquid's own vertices bound the ray-marched volume, so
// their hull must have at least four faces. The model comes from our own
// assets but is checked like any outside input.
import * as THREE from 'three';
import { ConvexHull } from 'three/addons/math/ConvexHull.js';

export const MODEL_LIMITS = Object.freeze({ bytes: 4 << 20, liquidVertices: 20000, planes: 64 });
const PLANE_EPSILON = 1e-4;

const meshesUnder = (node) => {
  const found = [];
  node.traverse((o) => o.isMesh && found.push(o));
  return found;
};

function namedNodes(root, nameOf, test) {
  const found = [];
  root.traverse((o) => test(nameOf(o)) && found.push(o));
  return found;
}

// Distinct supporting planes of the hull of `points` (model space), as
// [nx, ny, nz, constant] with n pointing out.
export function hullPlanes(points) {
  if (points.length < 4) return [];
  let hull;
  try {
    hull = new ConvexHull().setFromPoints(points);
  } catch {
    return [];
  }
  const planes = [];
  for (const face of hull.faces) {
    const n = face.normal;
    const c = face.constant;
    if (!Number.isFinite(n.x + n.y + n.z + c)) continue;
    if (planes.some((p) => Math.abs(p[0] - n.x) + Math.abs(p[1] - n.y) + Math.abs(p[2] - n.z) + Math.abs(p[3] - c) < PLANE_EPSILON)) continue;
    planes.push([n.x, n.y, n.z, c]);
  }
  return planes;
}

function liquidPoints(mesh, root) {
  const position = mesh.geometry?.attributes?.position;
  if (!position || position.count < 4 || position.count > MODEL_LIMITS.liquidVertices) return null;
  root.updateMatrixWorld(true);
  const toRoot = new THREE.Matrix4().copy(root.matrixWorld).invert().multiply(mesh.matrixWorld);
  const points = [];
  for (let k = 0; k < position.count; k++) {
    const p = new THREE.Vector3().fromBufferAttribute(position, k).applyMatrix4(toRoot);
    if (!Number.isFinite(p.x + p.y + p.z)) return null;
    points.push(p);
  }
  return points;
}

function anchor(root, nameOf, name, fallback) {
  const node = namedNodes(root, nameOf, (n) => n === name)[0];
  if (!node || meshesUnder(node).length > 0) return fallback;
  return root.worldToLocal(node.getWorldPosition(new THREE.Vector3()));
}

// The checked parts of a model's scene, or an Error saying what breaks
// the contract. nameOf(object) gives the name the file gave its node (a
// loader may rename repeated names).
export function checkBottleModel(root, nameOf = (o) => o.name ?? '') {
  const shells = namedNodes(root, nameOf, (n) => n === 'GlassShell');
  const glass = shells.flatMap(meshesUnder);
  if (glass.length === 0) return new Error('no GlassShell mesh');
  const liquids = namedNodes(root, nameOf, (n) => n === 'LiquidVolume').flatMap(meshesUnder);
  if (liquids.length !== 1) return new Error(`${liquids.length} LiquidVolume meshes`);
  const liquid = liquids[0];
  const points = liquidPoints(liquid, root);
  if (!points) return new Error('unreadable LiquidVolume');
  const box = new THREE.Box3().setFromPoints(points);
  if (!(box.max.y - box.min.y > 1e-4)) return new Error('flat LiquidVolume');
  const planes = hullPlanes(points);
  if (planes.length < 4) return new Error(`${planes.length} hull planes`);
  if (planes.length > MODEL_LIMITS.planes) return new Error(`${planes.length} hull planes, more than ${MODEL_LIMITS.planes}`);
  const ornaments = namedNodes(root, nameOf, (n) => n.startsWith('Ornament_')).flatMap(meshesUnder);
  const glassBox = new THREE.Box3();
  for (const mesh of glass) glassBox.expandByObject(mesh);
  const core = anchor(root, nameOf, 'VfxAnchor_Core', box.getCenter(new THREE.Vector3()));
  const mouth = anchor(
    root,
    nameOf,
    'VfxAnchor_Mouth',
    new THREE.Vector3((glassBox.min.x + glassBox.max.x) / 2, glassBox.max.y, (glassBox.min.z + glassBox.max.z) / 2),
  );
  return { root, glass, liquid, ornaments, planes, liquidBox: box, glassBox, core, mouth, lanes: null };
}
