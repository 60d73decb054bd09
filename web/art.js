// The tank floor and the procedural art every other part leans on.
//
// Exports
//   random(seed) -> () => number       lib/math.js's seededRandom, repeatable, values in [0, 1)
//   hash(x, y) -> number               value-noise lattice hash in [0, 1)
//   noise(x, y, period?) -> number     smooth value noise, optionally periodic
//   fb(x, y, n = 4) -> number          fractal sum of n noise octaves
//   ground(x, z) -> number             sand height, base-tank units (x, z within ±WIDTH/2, ±DEPTH/2)
//   groundPeak                         highest bed vertex of ground()
//   BED                                frozen table of the bed's dimensions
//   bedShade(x, z) -> number           vertex shade of the bed (before tinting)
//   texturePixels(kind) -> {color, normal, roughness, size}  RGBA bytes, pure
//   textureSet(kind) -> {map, normalMap, roughnessMap}      three DataTextures
//   lazyTextureSet(kind) -> textureSet's record, blank until fill()
//   hardscape(group, U) -> {ground, bed, edges, material}   builds the sand bed
//
// Everything except textureSet and hardscape is plain maths and runs in node;
// those two only create three objects (no WebGL until the renderer uses them).
import * as THREE from 'three';

import { seededRandom } from './lib/math.js';
import { mipChain } from './lib/mip-chain.js';
import { DEPTH, WIDTH, receiver } from './shaders.js';

// The generator lives in lib/math.js; the tank's parts keep drawing it from here.
export { seededRandom as random };

const fract = (v) => v - Math.floor(v);

export function hash(x, y) {
  return fract(Math.sin(129.1 * x + 311.7 * y) * 43758.5453);
}

function wrap(i, period) {
  return period ? ((i % period) + period) % period : i;
}

export function noise(x, y, period) {
  const ix = Math.floor(x);
  const iy = Math.floor(y);
  const fx = x - ix;
  const fy = y - iy;
  const sx = fx * fx * (3 - 2 * fx);
  const sy = fy * fy * (3 - 2 * fy);
  const x0 = wrap(ix, period);
  const x1 = wrap(ix + 1, period);
  const y0 = wrap(iy, period);
  const y1 = wrap(iy + 1, period);
  const a = hash(x0, y0);
  const b = hash(x1, y0);
  const c = hash(x0, y1);
  const d = hash(x1, y1);
  return a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy;
}

export function fb(x, y, n = 4) {
  let sum = 0;
  let amp = 0.54;
  for (let i = 0; i < n; i += 1) {
    sum += noise(x, y) * amp;
    amp *= 0.49;
    x = x * 2.09 + 7;
    y = y * 2.09 + 13;
  }
  return sum;
}

export function ground(x, z) {
  const slope = 0.24 + 0.046 * (DEPTH / 2 - z);
  const dunes = 0.11 * Math.exp(-((x + 1.9) ** 2 * 0.16 + (z + 0.6) ** 2 * 0.32)) + 0.09 * Math.exp(-((x - 2.1) ** 2 * 0.18 + (z + 0.8) ** 2 * 0.35));
  const ripples = 0.024 * Math.sin(2.45 * x + 1.15 * z + 3.2 * fb(0.9 * x, 0.9 * z)) + 0.011 * Math.cos(4.8 * x - 2.3 * z + 2.2 * fb(1.7 * x, 1.7 * z));
  const micro = 0.022 * fb(2.1 * x, 2.1 * z);
  return slope + dunes + ripples + micro;
}

// The bed is cut 0.015 short of the glass so its edges never z-fight the panes.
export const BED = Object.freeze({
  size: WIDTH - 0.03,
  segments: 64,
  edgeInset: 0.015,
  edgeSegments: 96,
  edgeFloor: 0.042,
  edgeMiddle: 0.55,
  textureRepeat: 4.5,
  edgeColors: Object.freeze([Object.freeze([0.4, 0.37, 0.31]), Object.freeze([0.64, 0.6, 0.52]), Object.freeze([0.88, 0.85, 0.78])]),
});

function bedGrid(each) {
  const half = BED.size / 2;
  const n = BED.segments;
  for (let j = 0; j <= n; j += 1) {
    for (let i = 0; i <= n; i += 1) {
      each(-half + (BED.size * i) / n, -half + (BED.size * j) / n, i, j);
    }
  }
}

export const groundPeak = (() => {
  let peak = -Infinity;
  bedGrid((x, z) => {
    peak = Math.max(peak, ground(x, z));
  });
  return peak;
})();

export function bedShade(x, z) {
  const wall = Math.min(WIDTH / 2 - Math.abs(x), DEPTH / 2 - Math.abs(z));
  const edge = 0.86 + 0.14 * Math.min(1, Math.max(0, wall) / 0.55);
  return (0.9 + 0.11 * fb(2.6 * x + 11, 2.6 * z + 17)) * edge;
}

const TEXTURE_SIZE = 256;
const clampByte = (v) => Math.max(0, Math.min(255, Math.round(v)));

function sandTexel(u, v, n, detail, grit) {
  const g = noise(192 * u, 192 * v, 192);
  const ripple = 0.5 + 0.5 * Math.sin(2 * Math.PI * (6 * v + u + 0.9 * (n - 0.5)));
  const sparkle = grit > 0.972 ? 26 : grit < 0.06 ? -18 : 0;
  const m = 11 * (n - 0.5) + 24 * (g - 0.5) + 28 * (grit - 0.5) + 10 * (ripple - 0.5) + sparkle;
  return {
    rgb: [222 + m, 214 + m, 196 + m],
    height: 0.52 * g + 0.24 * grit + 0.14 * detail + 0.1 * ripple,
    rough: grit > 0.972 ? 68 : 198 + 42 * grit,
  };
}

function walnutTexel(u, v, n, detail, grit) {
  const coarse = noise(4 * u, 4 * v, 4);
  const grain = Math.sin(2 * Math.PI * (34 * v + 1.55 * (coarse - 0.5) + 0.56 * (n - 0.5)));
  const finer = Math.sin(2 * Math.PI * (137 * v + 2.1 * (coarse - 0.5)));
  const s = 46 + 10 * grain + 4 * finer + 7 * detail + 12 * n + 8 * grit;
  return {
    rgb: [s + 16, 0.74 * s + 7, 0.52 * s + 3],
    height: 0.41 + 0.22 * grain + 0.07 * finer + 0.17 * detail + 0.09 * grit,
    rough: 118 + 48 * detail + 12 * grain,
  };
}

// Pixel data of a texture set: RGBA bytes, rows from v = 0 upwards.
export function texturePixels(kind) {
  const size = TEXTURE_SIZE;
  const sand = kind === 'sand';
  const texel = sand ? sandTexel : walnutTexel;
  const strength = sand ? 2.25 : 1.45;
  const nextGrit = seededRandom(32365);
  const color = new Uint8Array(size * size * 4);
  const roughness = new Uint8Array(size * size * 4);
  const height = new Float32Array(size * size);
  for (let y = 0; y < size; y += 1) {
    for (let x = 0; x < size; x += 1) {
      const u = x / size;
      const v = y / size;
      const t = texel(u, v, noise(8 * u, 8 * v, 8), noise(64 * u, 64 * v, 64), nextGrit());
      const k = y * size + x;
      color[4 * k] = clampByte(t.rgb[0]);
      color[4 * k + 1] = clampByte(t.rgb[1]);
      color[4 * k + 2] = clampByte(t.rgb[2]);
      color[4 * k + 3] = 255;
      const r = clampByte(t.rough);
      roughness[4 * k] = r;
      roughness[4 * k + 1] = r;
      roughness[4 * k + 2] = r;
      roughness[4 * k + 3] = 255;
      height[k] = t.height;
    }
  }
  const normal = normalFromHeight(height, size, strength);
  return { color, normal, roughness, size };
}

// A tangent-space normal map (RGBA bytes) of a tiling height field: the
// slopes between each texel's neighbours, scaled by `strength`.
export function normalFromHeight(height, size, strength) {
  const normal = new Uint8Array(size * size * 4);
  const at = (x, y) => height[((y + size) % size) * size + ((x + size) % size)];
  for (let y = 0; y < size; y += 1) {
    for (let x = 0; x < size; x += 1) {
      const gx = (at(x + 1, y) - at(x - 1, y)) * strength;
      const gy = (at(x, y + 1) - at(x, y - 1)) * strength;
      const len = Math.hypot(gx, gy, 1);
      const k = 4 * (y * size + x);
      normal[k] = Math.round(128 + (127 * -gx) / len);
      normal[k + 1] = Math.round(128 + (127 * -gy) / len);
      normal[k + 2] = Math.round(128 + 127 / len);
      normal[k + 3] = 255;
    }
  }
  return normal;
}

function dataTexture(bytes, size, colorSpace, anisotropy) {
  const texture = new THREE.DataTexture(bytes, size, size, THREE.RGBAFormat, THREE.UnsignedByteType);
  texture.wrapS = THREE.RepeatWrapping;
  texture.wrapT = THREE.RepeatWrapping;
  texture.magFilter = THREE.LinearFilter;
  texture.minFilter = THREE.LinearMipmapLinearFilter;
  texture.anisotropy = anisotropy;
  texture.colorSpace = colorSpace;
  setPixels(texture, bytes);
  return texture;
}

// New pixels for a texture of dataTexture(), in place, and its smaller
// levels made from them: generating the levels on the GPU holds software GL
// for a tenth of a second per texture at the first frame.
function setPixels(texture, bytes) {
  const { data, width } = texture.image;
  if (bytes !== data) data.set(bytes);
  const levels = mipChain(data, width, texture.colorSpace === THREE.SRGBColorSpace);
  texture.mipmaps = levels ?? [];
  texture.generateMipmaps = levels === null;
  texture.needsUpdate = true;
}

// Repeating, mipmapped textures of a set of pixel maps {color, normal,
// roughness, size}.
export function mapTextures(pixels, anisotropy = 8) {
  return {
    map: dataTexture(pixels.color, pixels.size, THREE.SRGBColorSpace, anisotropy),
    normalMap: dataTexture(pixels.normal, pixels.size, THREE.NoColorSpace, anisotropy),
    roughnessMap: dataTexture(pixels.roughness, pixels.size, THREE.NoColorSpace, anisotropy),
  };
}

export function textureSet(kind) {
  return mapTextures(texturePixels(kind));
}

// A texture set of `kind` whose pixels are made on its first fill(), for a
// part that may never show: until then its textures are blank, of the same
// size and kind (so the programs that read them are the same).
export function lazyTextureSet(kind) {
  const bytes = () => new Uint8Array(TEXTURE_SIZE * TEXTURE_SIZE * 4);
  const textures = mapTextures({ color: bytes(), normal: bytes(), roughness: bytes(), size: TEXTURE_SIZE });
  let filled = false;
  return {
    ...textures,
    get filled() {
      return filled;
    },
    fill() {
      if (filled) return;
      filled = true;
      const pixels = texturePixels(kind);
      for (const [name, data] of [
        ['map', pixels.color],
        ['normalMap', pixels.normal],
        ['roughnessMap', pixels.roughness],
      ]) {
        setPixels(textures[name], data);
      }
    },
  };
}

function sandMaterial(textures, U) {
  const material = new THREE.MeshStandardMaterial({
    map: textures.map,
    normalMap: textures.normalMap,
    roughnessMap: textures.roughnessMap,
    color: 0xf2eee6,
    roughness: 0.92,
    metalness: 0.02,
    normalScale: new THREE.Vector2(0.82, 0.82),
    vertexColors: true,
    side: THREE.DoubleSide,
  });
  return receiver(material, U, {});
}

function bedGeometry() {
  const n = BED.segments;
  const positions = [];
  const colors = [];
  const uvs = [];
  bedGrid((x, z, i, j) => {
    positions.push(x, ground(x, z), z);
    const c = bedShade(x, z);
    colors.push(c, 0.995 * c, 0.982 * c);
    uvs.push(i / n, 1 - j / n);
  });
  const index = [];
  for (let j = 0; j < n; j += 1) {
    for (let i = 0; i < n; i += 1) {
      const a = j * (n + 1) + i;
      const b = a + 1;
      const c = a + n + 1;
      const d = c + 1;
      // Counter-clockwise seen from above, so the lit side faces up.
      index.push(a, c, b, b, c, d);
    }
  }
  return indexedGeometry(positions, colors, uvs, index);
}

function indexedGeometry(positions, colors, uvs, index) {
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.Float32BufferAttribute(positions, 3));
  geometry.setAttribute('color', new THREE.Float32BufferAttribute(colors, 3));
  geometry.setAttribute('uv', new THREE.Float32BufferAttribute(uvs, 2));
  geometry.setIndex(index);
  geometry.computeVertexNormals();
  return geometry;
}

// One cut face of the bed along a wall: columns from the floor line through a
// middle row up to the ground, darker (wetter) towards the bottom.
function edgeGeometry(pointAt) {
  const n = BED.edgeSegments;
  const positions = [];
  const colors = [];
  const uvs = [];
  for (let i = 0; i <= n; i += 1) {
    const t = i / n;
    const [x, z] = pointAt(t);
    const top = ground(x, z);
    const rows = [BED.edgeFloor, BED.edgeFloor + BED.edgeMiddle * (top - BED.edgeFloor), top];
    rows.forEach((y, r) => {
      positions.push(x, y, z);
      colors.push(...BED.edgeColors[r]);
      uvs.push(t, y / 0.6);
    });
  }
  const index = [];
  for (let i = 0; i < n; i += 1) {
    for (let r = 0; r < 2; r += 1) {
      const a = i * 3 + r;
      const b = a + 3;
      index.push(a, b, a + 1, a + 1, b, b + 1);
    }
  }
  return indexedGeometry(positions, colors, uvs, index);
}

export function hardscape(group, U) {
  const textures = textureSet('sand');
  for (const texture of Object.values(textures)) texture.repeat.set(BED.textureRepeat, BED.textureRepeat);

  // One two-sided material for the bed (only ever seen from above) and
  // the edges, so the sand is one program.
  const material = sandMaterial(textures, U);
  const bed = new THREE.Mesh(bedGeometry(), material);
  bed.name = 'sand-bed';
  bed.receiveShadow = true;
  group.add(bed);

  const e = BED.size / 2;
  const span = (t) => -e + BED.size * t;
  const walls = [(t) => [span(t), e], (t) => [span(t), -e], (t) => [e, span(t)], (t) => [-e, span(t)]];
  const edges = new THREE.Group();
  edges.name = 'sand-edges';
  for (const wall of walls) {
    const mesh = new THREE.Mesh(edgeGeometry(wall), material);
    mesh.receiveShadow = true;
    edges.add(mesh);
  }
  group.add(edges);

  return { ground, bed, edges, material };
}
