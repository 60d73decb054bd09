// The splash of bubbles and sparks: how many live at once, and what ends one.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import * as THREE from 'three';
import { random } from '../../../../web/art.js';
import { createSplash } from '../../../../web/fish-lab/feed-system/splash.js';
import { FX_LIMIT, KIND_BUBBLE, KIND_SPARK } from '../../../../web/fish-lab/feed-system/tuning.js';

const BOUNDS = Object.freeze({ minX: -2, maxX: 2, minY: 1, maxY: 7, minZ: -2, maxZ: 2 });
const LEVEL = 7.96;

describe('splash', () => {
  test('at most FX_LIMIT particles live; each starts at a copy of where it was given off', () => {
    const splash = createSplash(BOUNDS, random(3));
    const mouth = new THREE.Vector3(0.5, 3, -0.5);
    splash.emit(KIND_BUBBLE, mouth, FX_LIMIT - 2);
    splash.emit(KIND_SPARK, mouth, 5);
    assert.equal(splash.list.length, FX_LIMIT);
    assert.deepEqual(
      splash.list.slice(-3).map((q) => q.kind),
      [KIND_BUBBLE, KIND_SPARK, KIND_SPARK],
    );
    mouth.set(9, 9, 9);
    assert.ok(splash.list.every((q) => q.position.x === 0.5 && q.position.y === 3 && q.position.z === -0.5));
  });

  test('a particle ends at the end of its life, at the surface or outside the bounds', () => {
    const cases = [
      ['still rising', { position: [0, 3, 0] }, true],
      ['its life is over', { position: [0, 3, 0], age: 0.99, life: 1 }, false],
      ['it reached the surface', { position: [0, LEVEL - 0.001, 0], dy: 1 }, false],
      ['past a side', { position: [2.01, 3, 0], dx: 0 }, false],
      ['past the front', { position: [0, 3, -2.01], dz: 0 }, false],
      ['far below the swim box', { position: [0, -0.01, 0], dy: 0 }, false],
    ];
    for (const [name, fields, alive] of cases) {
      const splash = createSplash(BOUNDS, random(5));
      splash.emit(KIND_SPARK, new THREE.Vector3(), 1);
      const q = splash.list[0];
      Object.assign(q, { age: 0, life: 1, dx: 0, dy: 0.2, dz: 0 }, fields, { position: new THREE.Vector3(...fields.position) });
      splash.step(0.02, LEVEL);
      assert.equal(splash.list.length, alive ? 1 : 0, name);
    }
  });
});
