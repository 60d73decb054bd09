// The decor's living parts that are not its body: glow sprites, the lantern
// flame and light, bubble strings and the dust puff of a new placement.
// None of them counts for an object's box or cells.
import * as THREE from 'three';

let glowTexture = null;
// A soft round spot, shared by every glow sprite.
function glowMap() {
  if (glowTexture) return glowTexture;
  const size = 64;
  const data = new Uint8Array(size * size * 4);
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const r = Math.hypot((x + 0.5) / size - 0.5, (y + 0.5) / size - 0.5) * 2;
      const a = Math.max(0, 1 - r) ** 2;
      data.set([255, 255, 255, Math.round(255 * a)], 4 * (y * size + x));
    }
  }
  glowTexture = new THREE.DataTexture(data, size, size, THREE.RGBAFormat);
  glowTexture.needsUpdate = true;
  return glowTexture;
}

export function glowSprite(color, size, opacity) {
  const material = new THREE.SpriteMaterial({
    map: glowMap(),
    color,
    transparent: true,
    opacity,
    depthWrite: false,
    blending: THREE.AdditiveBlending,
  });
  const sprite = new THREE.Sprite(material);
  sprite.scale.setScalar(size);
  sprite.userData.effect = true;
  sprite.userData.baseOpacity = opacity;
  sprite.raycast = () => {};
  return sprite;
}

export const FLAME = Object.freeze({ radius: 0.047, stretch: 1.55, color: 0xffcb78 });
export const LANTERN_LIGHT = Object.freeze({ color: 0xffa349, range: 1.8, decay: 2 });

// The lantern's flame, light and glow at a point of its group.
export function lanternFire(at) {
  const flame = new THREE.Mesh(new THREE.SphereGeometry(FLAME.radius, 12, 8), new THREE.MeshBasicMaterial({ color: FLAME.color }));
  flame.scale.set(1, FLAME.stretch, 1);
  flame.position.copy(at);
  flame.userData.effect = true;
  flame.userData.flame = true;
  const light = new THREE.PointLight(LANTERN_LIGHT.color, 0.62, LANTERN_LIGHT.range, LANTERN_LIGHT.decay);
  light.position.copy(at);
  const glow = glowSprite(0xffa94b, 0.44, 0.65);
  glow.position.copy(at);
  return { flame, light, glow };
}

const bubbleGeometry = new THREE.SphereGeometry(1, 10, 8);
let bubbleMaterial = null;
function bubbleLook() {
  bubbleMaterial ??= new THREE.MeshStandardMaterial({
    color: 0xe6fbff,
    roughness: 0.05,
    metalness: 0.1,
    transparent: true,
    opacity: 0.5,
    emissive: 0x3a8a92,
    emissiveIntensity: 0.25,
    depthWrite: false,
  });
  return bubbleMaterial;
}

// A set of bubble strings: emitters [{ anchor (group units), period,
// count, size, speed, window }] drawn as one instanced mesh in the group.
// window: the part of each cycle in which bubbles show (1 = all of it).
export function bubbleStrings(emitters, seed = 0) {
  const total = emitters.reduce((n, e) => n + e.count, 0);
  const mesh = new THREE.InstancedMesh(bubbleGeometry, bubbleLook(), Math.max(1, total));
  mesh.count = total;
  mesh.frustumCulled = false;
  mesh.userData.effect = true;
  mesh.raycast = () => {};
  const records = [];
  emitters.forEach((e, ei) => {
    for (let b = 0; b < e.count; b++) {
      records.push({ emitter: e, offset: (b / e.count + 0.17 * ei + 0.031 * seed) % 1, drift: 0.6 + 0.4 * Math.sin(7.3 * b + ei + seed) });
    }
  });
  const m = new THREE.Matrix4();
  const p = new THREE.Vector3();
  const q = new THREE.Quaternion();
  const s = new THREE.Vector3();
  const world = new THREE.Vector3();
  let visible = 0;
  return {
    mesh,
    // t: scene clock; level: the water level in world units; scale: the
    // object's scale (bubbles shrink with it).
    update(t, level, scale) {
      visible = 0;
      mesh.updateWorldMatrix(true, false);
      for (let i = 0; i < records.length; i++) {
        const r = records[i];
        const e = r.emitter;
        const phase = (t / e.period + r.offset) % 1;
        const cycle = (t / (e.period * (e.cycles ?? 1)) + r.offset) % 1;
        const rise = (phase * e.period * e.speed) / Math.max(scale, 0.2);
        p.set(e.anchor[0] + 0.03 * r.drift * Math.sin(3.1 * t + i), e.anchor[1] + rise, e.anchor[2] + 0.03 * r.drift * Math.cos(2.7 * t + i));
        world.copy(p).applyMatrix4(mesh.matrixWorld);
        const fadeIn = Math.min(1, phase / 0.08);
        const fadeOut = Math.max(0, Math.min(1, (level - 0.26 - world.y) / 0.3));
        const shown = cycle < (e.window ?? 1) ? 1 : 0;
        const size = e.size * fadeIn * fadeOut * shown;
        if (size > 1e-4) visible++;
        s.setScalar(Math.max(size, 1e-5));
        m.compose(p, q, s);
        mesh.setMatrixAt(i, m);
      }
      mesh.instanceMatrix.needsUpdate = true;
    },
    get visible() {
      return visible;
    },
  };
}

// A ring of dust that spreads and fades where a new piece lands.
export const PUFF = Object.freeze({ points: 48, color: 0xe9d3a5, life: 0.94 });

export function dustPuff(at) {
  const positions = new Float32Array(PUFF.points * 3);
  const directions = [];
  for (let i = 0; i < PUFF.points; i++) {
    const a = (2 * Math.PI * i) / PUFF.points + 0.3 * Math.sin(i * 12.9);
    directions.push([Math.cos(a), 0.25 + 0.2 * Math.abs(Math.sin(i * 4.1)), Math.sin(a)]);
  }
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.BufferAttribute(positions, 3));
  const material = new THREE.PointsMaterial({ color: PUFF.color, size: 0.06, transparent: true, opacity: 0.8, depthWrite: false });
  const points = new THREE.Points(geometry, material);
  points.position.copy(at);
  points.frustumCulled = false;
  points.raycast = () => {};
  let age = 0;
  return {
    points,
    // Returns false once the puff is over.
    update(dt) {
      age += dt;
      const t = Math.min(1, age / PUFF.life);
      const reach = 0.15 + 0.55 * (1 - (1 - t) ** 2);
      directions.forEach((d, i) => positions.set([d[0] * reach, d[1] * reach * 0.6, d[2] * reach], 3 * i));
      geometry.attributes.position.needsUpdate = true;
      material.opacity = 0.8 * (1 - t);
      return age < PUFF.life;
    },
    dispose() {
      geometry.dispose();
      material.dispose();
    },
  };
}
