// A drawn plant in the tank: the user's picture on a bowed upright sheet
// that sways with the water, its transparent bottom rows trimmed so it
// stands on the sand, and a glow map from its effect layers. The pixel
// rules are pure; the image decoding is the page's (or a test's).
import * as THREE from 'three';
import { clamp } from '../lib/math.js';
import { glowSprite } from './effects.js';

export const EFFECT_TINTS = Object.freeze({
  glow: [128, 255, 227],
  prism: [185, 155, 255],
  flame: [255, 145, 72],
  soulflame: [92, 175, 255],
  starlight: [255, 232, 145],
  sakura: [255, 157, 201],
});
export const HALO_COLOURS = Object.freeze({ glow: 0x58ffd8, prism: 0xb695ff, flame: 0xff8c42, soulflame: 0x57a6ff, starlight: 0xffe488, sakura: 0xff97c7 });
const DEFAULT_HALO = 0x64ffe0;
const MAX_SIDE = 512;

export function plantSignature(item) {
  return JSON.stringify([item.png ?? null, item.fx ?? null, item.aspect ?? 0.85, item.sway !== false]);
}

export function plantSize(aspect) {
  const a = Number.isFinite(aspect) ? clamp(aspect, 0.25, 3) : 0.85;
  const width = Math.min(1.65, 1.35 * a);
  return { aspect: a, width, height: width / a };
}

const isDataImage = (v) => typeof v === 'string' && v.startsWith('data:image/');

// The effect layers worth loading: [name, data URL] in the record's order.
export function effectLayers(fx) {
  if (!fx || typeof fx !== 'object') return [];
  return Object.entries(fx).filter(([, url]) => isDataImage(url));
}

// How many of the bottom rows are transparent (alpha ≤ 16), at most 45 %
// of the height. data: RGBA rows from the top.
export function emptyBottomRows(data, width, height) {
  const limit = Math.floor(0.45 * height);
  let rows = 0;
  for (let y = height - 1; y >= 0 && rows < limit; y--) {
    let empty = true;
    for (let x = 0; x < width; x++) {
      if (data[4 * (y * width + x) + 3] > 16) {
        empty = false;
        break;
      }
    }
    if (!empty) break;
    rows++;
  }
  return rows;
}

// The glow of the effect layers over the plant: RGBA bytes, rows from the
// top. plant and each layer are { data, width, height } of one size.
export function effectGlow(plant, layers) {
  const n = plant.width * plant.height;
  const out = new Uint8ClampedArray(n * 4);
  const sum = new Float32Array(n * 3);
  for (const { name, image } of layers) {
    const tint = EFFECT_TINTS[name] ?? [100, 255, 224];
    const d = image.data;
    let masked = false;
    for (let i = 0; i < n; i++) {
      if (d[4 * i + 3] < 250) {
        masked = true;
        break;
      }
    }
    for (let i = 0; i < n; i++) {
      const pa = plant.data[4 * i + 3];
      if (pa < 10) continue;
      const r = d[4 * i];
      const g = d[4 * i + 1];
      const b = d[4 * i + 2];
      const hi = Math.max(r, g, b);
      const lo = Math.min(r, g, b);
      const strength = (masked ? d[4 * i + 3] / 255 : hi / 255) * Math.min(1, pa / 48);
      if (strength < 0.004) continue;
      const coloured = masked ? hi > 24 : hi > 20 && hi - lo > 12;
      const c = coloured ? [r, g, b] : tint;
      sum[3 * i] += c[0] * strength;
      sum[3 * i + 1] += c[1] * strength;
      sum[3 * i + 2] += c[2] * strength;
    }
  }
  for (let i = 0; i < n; i++) {
    out[4 * i] = Math.min(255, sum[3 * i]);
    out[4 * i + 1] = Math.min(255, sum[3 * i + 1]);
    out[4 * i + 2] = Math.min(255, sum[3 * i + 2]);
    out[4 * i + 3] = 255;
  }
  return out;
}

// Bowed sheet: x across, y up from 0, z the bow.
export function plantGeometry(width, height) {
  const g = new THREE.PlaneGeometry(width, height, 8, 14);
  g.translate(0, height / 2, 0);
  const p = g.attributes.position;
  const uv = g.attributes.uv;
  for (let i = 0; i < p.count; i++) {
    const u = uv.getX(i);
    const v = uv.getY(i);
    p.setZ(i, Math.sin(Math.PI * u) * (0.25 + 0.75 * v) * 0.048 + Math.sin(1.5 * Math.PI * v) * (u - 0.5) * 0.032);
  }
  g.computeVertexNormals();
  return g;
}

// Rows from the top → a texture with rows from the bottom.
function textureFrom(data, width, height, colorSpace) {
  const flipped = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; y++) flipped.set(data.subarray(4 * (height - 1 - y) * width, 4 * (height - y) * width), 4 * y * width);
  const t = new THREE.DataTexture(flipped, width, height, THREE.RGBAFormat);
  t.colorSpace = colorSpace;
  t.magFilter = THREE.LinearFilter;
  t.minFilter = THREE.LinearMipmapLinearFilter;
  t.generateMipmaps = true;
  t.needsUpdate = true;
  return t;
}

// Decodes a data URL into RGBA rows from the top, at most maxSide pixels
// on its longer side (or at the given size). Page only.
export function browserImageLoader(url, size = null) {
  return new Promise((resolve, reject) => {
    if (typeof Image === 'undefined' || typeof document === 'undefined') {
      reject(new Error('no image decoder here'));
      return;
    }
    const img = new Image();
    img.onload = () => {
      try {
        const k = size ? 1 : Math.min(1, MAX_SIDE / Math.max(img.naturalWidth, img.naturalHeight, 1));
        const width = size?.width ?? Math.max(1, Math.round(img.naturalWidth * k));
        const height = size?.height ?? Math.max(1, Math.round(img.naturalHeight * k));
        const canvas = document.createElement('canvas');
        canvas.width = width;
        canvas.height = height;
        const ctx = canvas.getContext('2d', { willReadFrequently: true });
        ctx.drawImage(img, 0, 0, width, height);
        resolve({ width, height, data: ctx.getImageData(0, 0, width, height).data });
      } catch (e) {
        reject(e);
      }
    };
    img.onerror = () => reject(new Error('the image cannot be decoded'));
    img.src = url;
  });
}

// The plant's body, invisible until load() has its picture.
// materials: the scene's materials (for ownership); U: shared uniforms.
export function createPlantBody(item, { receiverPatch, loadImage }) {
  const layers = effectLayers(item.fx);
  const glowing = layers.length > 0;
  const { width, height } = plantSize(Number(item.aspect));
  const swaying = item.sway !== false;
  const material = new THREE.MeshStandardMaterial({
    alphaTest: 0.12,
    side: THREE.DoubleSide,
    roughness: 0.62,
    metalness: 0.04,
    envMapIntensity: 1.08,
    transparent: false,
  });
  if (glowing) {
    material.emissive = new THREE.Color(0xffffff);
    material.emissiveIntensity = 0.42;
  }
  const sway = swaying ? { base: 0, height, strength: 0.145 } : null;
  receiverPatch(material, { foliage: true, sway });
  const mesh = new THREE.Mesh(plantGeometry(width, height), material);
  mesh.userData.softFoliage = true;
  mesh.userData.flexible = true;
  mesh.visible = false;
  const group = new THREE.Group();
  group.add(mesh);
  let glow = null;
  if (glowing) {
    glow = glowSprite(HALO_COLOURS[layers[0][0]] ?? DEFAULT_HALO, 1.15 * Math.max(width, height), 0.22);
    glow.position.set(0, 0.52 * height, 0);
    glow.visible = false;
    group.add(glow);
  }
  const textures = [];
  const plant = {
    group,
    mesh,
    material,
    glow,
    glowing,
    baseGlow: glowing ? 0.42 : 0,
    swaying,
    loaded: false,
    disposed: false,
    // Resolves once the picture shows (true) or failed (false).
    async load() {
      if (!isDataImage(item.png)) throw new Error('the plant has no picture');
      const picture = await loadImage(item.png);
      const fxImages = [];
      for (const [name, url] of layers) fxImages.push({ name, image: await loadImage(url, { width: picture.width, height: picture.height }) });
      if (plant.disposed) return false;
      const trimmed = emptyBottomRows(picture.data, picture.width, picture.height);
      const keep = (picture.height - trimmed) / picture.height;
      const map = textureFrom(picture.data, picture.width, picture.height, THREE.SRGBColorSpace);
      map.offset.set(0, trimmed / picture.height);
      map.repeat.set(1, keep);
      textures.push(map);
      material.map = map;
      if (glowing) {
        const glowMap = textureFrom(effectGlow(picture, fxImages), picture.width, picture.height, THREE.SRGBColorSpace);
        glowMap.offset.copy(map.offset);
        glowMap.repeat.copy(map.repeat);
        textures.push(glowMap);
        material.emissiveMap = glowMap;
      }
      if (trimmed > 0) {
        mesh.geometry.dispose();
        mesh.geometry = plantGeometry(width, height * keep);
        if (sway) material.userData.receiver.swayHeight.value = height * keep;
      }
      material.needsUpdate = true;
      mesh.visible = true;
      if (glow) glow.visible = true;
      plant.loaded = true;
      return true;
    },
    dispose() {
      plant.disposed = true;
      mesh.geometry.dispose();
      material.dispose();
      glow?.material.dispose();
      for (const t of textures) t.dispose();
    },
  };
  return plant;
}
