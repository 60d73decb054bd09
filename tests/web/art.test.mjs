import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { test } from 'node:test';

import * as THREE from 'three';

import { BED, fb, ground, groundPeak, hardscape, hash, lazyTextureSet, noise, random, texturePixels, textureSet } from '../../web/art.js';
import { seededRandom } from '../../web/lib/math.js';
import { sharedUniforms } from '../../web/shaders.js';

const slope = (z) => 0.24 + 0.046 * (2.3 - z);
const digest = (bytes) => createHash('sha256').update(bytes).digest('hex');

test('random is the one seeded generator of lib/math.js', () => {
  assert.equal(random, seededRandom);
});

test('noise: corners are the lattice hash, periodic noise wraps, fb stays within its octave sum', () => {
  assert.equal(noise(3, 5), hash(3, 5));
  assert.equal(noise(7, 2, 8), hash(7, 2));
  // Corners are taken modulo the period: shifting by whole periods changes nothing.
  for (const [x, y] of [
    [0.3, 0.7],
    [7.9, 0.1],
    [-2.25, 3.5],
  ]) {
    assert.ok(Math.abs(noise(x + 8, y - 16, 8) - noise(x, y, 8)) < 1e-9);
  }
  // Smooth across a cell border.
  assert.ok(Math.abs(noise(4 - 1e-7, 2.5) - noise(4 + 1e-7, 2.5)) < 1e-5);
  const bound = 0.54 * (1 + 0.49 + 0.49 ** 2 + 0.49 ** 3);
  for (let i = 0; i < 500; i += 1) {
    const v = fb(i * 0.37 - 40, i * 0.11 + 3);
    assert.ok(v >= 0 && v < bound);
  }
  assert.ok(fb(1.3, 2.2, 1) <= 0.54);
});

test('ground: slope term at the walls, relief on top of it, known heights', () => {
  assert.equal(slope(2.3), 0.24);
  assert.ok(Math.abs(slope(-2.3) - 0.4516) < 1e-12);
  let low = Infinity;
  let high = -Infinity;
  for (let i = 0; i <= 92; i += 1) {
    for (let j = 0; j <= 92; j += 1) {
      const x = -2.3 + i * 0.05;
      const z = -2.3 + j * 0.05;
      const relief = ground(x, z) - slope(z);
      low = Math.min(low, relief);
      high = Math.max(high, relief);
    }
  }
  assert.ok(high <= 0.17 && high > 0.12, `highest relief ${high}`);
  assert.ok(low > -0.035, `lowest relief ${low}`);
  const known = [
    [0, 0, 0.468764],
    [-1.9, -0.6, 0.528946],
    [2.1, -0.8, 0.485702],
    [1.2, 1.7, 0.302013],
    [-2.3, 2.3, 0.224689],
    [2.3, -2.3, 0.482884],
  ];
  for (const [x, z, h] of known) assert.ok(Math.abs(ground(x, z) - h) < 1e-6, `ground(${x}, ${z})`);
});

test('groundPeak is the highest bed vertex and lies in the rear-left dune', () => {
  const half = BED.size / 2;
  let peak = -Infinity;
  let where = null;
  for (let j = 0; j <= BED.segments; j += 1) {
    for (let i = 0; i <= BED.segments; i += 1) {
      const x = -half + (BED.size * i) / BED.segments;
      const z = -half + (BED.size * j) / BED.segments;
      if (ground(x, z) > peak) [peak, where] = [ground(x, z), [x, z]];
    }
  }
  assert.equal(groundPeak, peak);
  assert.ok(where[0] < 0 && where[1] < 0);
});

test('texture pixels: repeatable, in the expected tones, sparkle grains glossy', () => {
  const sand = texturePixels('sand');
  assert.equal(sand.size, 256);
  assert.equal(digest(sand.color), digest(texturePixels('sand').color));
  let sparkles = 0;
  const mean = [0, 0, 0];
  const texels = sand.size * sand.size;
  for (let k = 0; k < texels; k += 1) {
    if (sand.roughness[4 * k] === 68) sparkles += 1;
    for (let c = 0; c < 3; c += 1) mean[c] += sand.color[4 * k + c] / texels;
    assert.equal(sand.color[4 * k + 3], 255);
    const n = [0, 1, 2].map((c) => (sand.normal[4 * k + c] - 128) / 127);
    assert.ok(n[2] > 0, 'normals point out of the surface');
    assert.ok(Math.abs(Math.hypot(...n) - 1) < 0.03);
  }
  // grit > 0.972 marks a sparkle grain: about 2.8 % of the texels.
  assert.ok(Math.abs(sparkles / texels - 0.028) < 0.004, `sparkle share ${sparkles / texels}`);
  assert.ok(Math.abs(mean[0] - 222) < 8 && Math.abs(mean[1] - 214) < 8 && Math.abs(mean[2] - 196) < 8);

  for (const kind of ['walnut', 'anything']) {
    const wood = texturePixels(kind);
    for (let k = 0; k < texels; k += 1) {
      const [r, g, b] = [wood.color[4 * k], wood.color[4 * k + 1], wood.color[4 * k + 2]];
      assert.ok(r > g && g > b && r < 110, 'dark brown');
    }
  }
  assert.notEqual(digest(texturePixels('walnut').color), digest(sand.color));
});

test('lazyTextureSet: blank textures of the same kind until the first fill, then the pixels of textureSet', () => {
  const lazy = lazyTextureSet('walnut');
  const eager = textureSet('walnut');
  const names = ['map', 'normalMap', 'roughnessMap'];
  for (const name of names) {
    for (const key of ['colorSpace', 'wrapS', 'minFilter', 'anisotropy', 'format', 'type']) assert.equal(lazy[name][key], eager[name][key], `${name} ${key}`);
    assert.equal(lazy[name].image.data.length, eager[name].image.data.length);
    assert.ok(
      lazy[name].mipmaps.every((level) => level.data.every((v) => v === 0)),
      `${name} is blank at every level`,
    );
  }
  const versions = names.map((name) => lazy[name].version);
  const textures = names.map((name) => lazy[name]);
  lazy.fill();
  lazy.fill();
  assert.equal(lazy.filled, true);
  names.forEach((name, i) => {
    assert.equal(lazy[name], textures[i], 'the same texture, filled in place');
    assert.deepEqual(lazy[name].image.data, eager[name].image.data, name);
    assert.deepEqual(lazy[name].mipmaps, eager[name].mipmaps, `${name}: the levels follow the pixels`);
    assert.equal(lazy[name].version, versions[i] + 1, `${name} is uploaded again once`);
  });
});

test('textureSet: repeating, mipmapped, anisotropic textures; only the colour map is sRGB', () => {
  const set = textureSet('sand');
  const table = [
    ['map', THREE.SRGBColorSpace],
    ['normalMap', THREE.NoColorSpace],
    ['roughnessMap', THREE.NoColorSpace],
  ];
  for (const [name, colorSpace] of table) {
    const t = set[name];
    assert.ok(t.isDataTexture, name);
    assert.equal(t.image.width, 256);
    assert.equal(t.image.height, 256);
    assert.equal(t.wrapS, THREE.RepeatWrapping);
    assert.equal(t.wrapT, THREE.RepeatWrapping);
    // Every level is handed over, so the GPU generates none.
    assert.equal(t.generateMipmaps, false);
    assert.deepEqual(
      t.mipmaps.map((level) => level.width),
      [256, 128, 64, 32, 16, 8, 4, 2, 1],
      name,
    );
    assert.equal(t.mipmaps[0].data, t.image.data);
    assert.equal(t.minFilter, THREE.LinearMipmapLinearFilter);
    assert.equal(t.anisotropy, 8);
    assert.equal(t.colorSpace, colorSpace, name);
  }
});

test('hardscape: bed and cut edges follow the ground, shadows received, caustics patched in', () => {
  const group = new THREE.Group();
  const U = sharedUniforms();
  const result = hardscape(group, U);
  assert.equal(result.ground, ground);
  assert.ok(group.children.includes(result.bed) && group.children.includes(result.edges));
  assert.ok(result.bed.receiveShadow);

  const bed = result.bed.geometry;
  const pos = bed.attributes.position;
  assert.equal(pos.count, (BED.segments + 1) ** 2);
  bed.computeBoundingBox();
  assert.ok(Math.abs(bed.boundingBox.max.x - 2.285) < 1e-6 && Math.abs(bed.boundingBox.min.z + 2.285) < 1e-6);
  for (let i = 0; i < pos.count; i += 97) {
    assert.ok(Math.abs(pos.getY(i) - ground(pos.getX(i), pos.getZ(i))) < 1e-6);
  }
  // Up-facing triangles: the lit side is the top.
  bed.computeVertexNormals();
  assert.ok(bed.attributes.normal.getY(0) > 0.9);

  assert.equal(result.edges.children.length, 4);
  for (const edge of result.edges.children) {
    const p = edge.geometry.attributes.position;
    assert.equal(p.count, (BED.edgeSegments + 1) * 3);
    assert.equal(edge.material.side, THREE.DoubleSide);
    for (let i = 0; i < p.count; i += 3) {
      const top = ground(p.getX(i + 2), p.getZ(i + 2));
      assert.ok(Math.abs(p.getY(i) - 0.042) < 1e-6);
      assert.ok(Math.abs(p.getY(i + 1) - (0.042 + 0.55 * (top - 0.042))) < 1e-6);
      assert.ok(Math.abs(p.getY(i + 2) - top) < 1e-6);
      assert.ok(Math.abs(Math.max(Math.abs(p.getX(i)), Math.abs(p.getZ(i))) - 2.285) < 1e-6);
    }
  }
  for (const material of [result.bed.material, result.edges.children[0].material]) {
    assert.equal(typeof material.onBeforeCompile, 'function');
    assert.ok(material.vertexColors);
    assert.equal(material.map.repeat.x, 4.5);
  }
});
