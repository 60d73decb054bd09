// The soft dark patch under each decor object: a small grid laid on the
// sand under the object's world box, darkest in the middle, fading out at
// the glass. It lives in world units beside the objects, so it follows the
// footprint whatever the object's yaw.
import * as THREE from 'three';

const SEGMENTS = 12;
const FALLOFF = Object.freeze([
  [0, 1],
  [0.28, 0.85],
  [0.51, 0.57],
  [0.73, 0.24],
  [0.89, 0.068],
  [1, 0],
]);

// Alpha of the fall-off at radius r (0..1).
export function shadowAlpha(r) {
  if (r >= 1) return 0;
  for (let i = 1; i < FALLOFF.length; i++) {
    const [r1, a1] = FALLOFF[i];
    if (r <= r1) {
      const [r0, a0] = FALLOFF[i - 1];
      return a0 + ((a1 - a0) * (r - r0)) / (r1 - r0);
    }
  }
  return 0;
}

let texture = null;
function falloffTexture() {
  if (texture) return texture;
  const size = 64;
  const data = new Uint8Array(size * size * 4);
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const r = Math.hypot((x + 0.5) / size - 0.5, (y + 0.5) / size - 0.5) * 2;
      // three reads an alpha map from its green channel.
      const a = Math.round(255 * shadowAlpha(r));
      data.set([a, a, a, 255], 4 * (y * size + x));
    }
  }
  texture = new THREE.DataTexture(data, size, size, THREE.RGBAFormat);
  texture.needsUpdate = true;
  return texture;
}

export function createContactShadow() {
  const geometry = new THREE.PlaneGeometry(2, 2, SEGMENTS, SEGMENTS);
  geometry.rotateX(-Math.PI / 2);
  const flat = Float32Array.from(geometry.attributes.position.array);
  const material = new THREE.MeshBasicMaterial({
    color: new THREE.Color(0.025, 0.034, 0.029),
    alphaMap: falloffTexture(),
    transparent: true,
    opacity: 0.3,
    depthWrite: false,
    polygonOffset: true,
    polygonOffsetFactor: -2,
  });
  const mesh = new THREE.Mesh(geometry, material);
  mesh.name = 'decor-contact-shadow';
  mesh.renderOrder = 2;
  mesh.raycast = () => {};
  mesh.visible = false;
  return {
    mesh,
    // box: the object's world box; groundAt(x, z) in world units;
    // glass: { halfWidth, halfDepth } of the tank.
    place(box, groundAt, glass) {
      if (!box || box.isEmpty()) {
        mesh.visible = false;
        return;
      }
      const cx = (box.min.x + box.max.x) / 2;
      const cz = (box.min.z + box.max.z) / 2;
      const hx = Math.max(0.13, 0.68 * (box.max.x - box.min.x));
      const hz = Math.max(0.13, 0.7 * (box.max.z - box.min.z));
      // Nine control heights on the sand, blended over the grid.
      const h = [];
      for (let j = 0; j < 3; j++) for (let i = 0; i < 3; i++) h.push(groundAt(cx + (i - 1) * hx, cz + (j - 1) * hz) + 0.013);
      const pos = geometry.attributes.position.array;
      for (let v = 0; v < pos.length; v += 3) {
        const u = (flat[v] + 1) / 2;
        const w = (flat[v + 2] + 1) / 2;
        pos[v] = flat[v] * hx;
        pos[v + 2] = flat[v + 2] * hz;
        pos[v + 1] = blend(h, u, w);
      }
      geometry.attributes.position.needsUpdate = true;
      geometry.computeBoundingSphere();
      mesh.position.set(cx, 0, cz);
      const height = box.max.y - box.min.y;
      const edge = Math.min(glass.halfWidth - Math.abs(cx), glass.halfDepth - Math.abs(cz));
      material.opacity = (0.25 + Math.min(0.15, 0.075 * height)) * Math.max(0, Math.min(1, edge / 0.07));
      mesh.visible = true;
    },
    dispose() {
      geometry.dispose();
      material.dispose();
    },
  };
}

// Quadratic blend of a 3 × 3 grid of heights at (u, w) in 0..1.
function blend(h, u, w) {
  const q = (t) => [(1 - t) * (1 - t), 2 * t * (1 - t), t * t];
  const a = q(u);
  const b = q(w);
  let sum = 0;
  for (let j = 0; j < 3; j++) for (let i = 0; i < 3; i++) sum += h[j * 3 + i] * a[i] * b[j];
  return sum;
}
