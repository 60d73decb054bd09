// The shared shader pieces: the number formatter every program writes its
// constants with, and the noise chunks, each of which must compile alone.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import { defineOnce, glslFloat, glslVec3 } from '../../../web/shaders/glsl.js';
import { ARITHMETIC_NOISE_2D, RECEIVER_HASH, SINE_NOISE_2D, SINE_NOISE_3D } from '../../../web/shaders/noise.js';

describe('glslFloat', () => {
  test('whole numbers gain a point, others keep their own writing', () => {
    for (const [value, want] of [
      [0, '0.0'],
      [-0, '0.0'],
      [3, '3.0'],
      [-12, '-12.0'],
      [0.25, '0.25'],
      [-1.5, '-1.5'],
      [1e-7, '1e-7'],
      [1e21, '1e+21'],
    ])
      assert.equal(glslFloat(value), want, String(value));
  });

  test('vec3 rounds each channel to four decimals', () => {
    assert.equal(glslVec3([1, 0.123456, -0.5]), 'vec3(1.0, 0.1235, -0.5)');
  });

  test('a define set once is guarded', () => {
    assert.equal(defineOnce('DRAW_INK'), '#ifndef DRAW_INK\n#define DRAW_INK\n#endif');
  });
});

const hasGlslang = spawnSync('glslangValidator', ['--version']).status === 0;

describe('noise chunks', () => {
  test('each compiles in a fragment program that calls its functions', { skip: !hasGlslang && 'glslangValidator not installed' }, () => {
    const cases = [
      ['arithmetic 2d', ARITHMETIC_NOISE_2D, 'fbm(p.xy) + hash22(p.xy).x'],
      ['sine 2d', SINE_NOISE_2D, 'smoothNoise(p.xy)'],
      ['sine 3d', SINE_NOISE_3D, 'noise3(p)'],
      ['receiver hash', RECEIVER_HASH, 'recvHash(p.xy)'],
    ];
    const dir = mkdtempSync(join(tmpdir(), 'noise-glsl-'));
    try {
      for (const [name, chunk, call] of cases) {
        const frag = join(dir, 'noise.frag');
        writeFileSync(frag, `#version 300 es\nprecision highp float;\nin vec3 p;\nout vec4 colour;\n${chunk}\nvoid main() { colour = vec4(${call}); }\n`);
        try {
          execFileSync('glslangValidator', [frag], { stdio: 'pipe' });
        } catch (error) {
          assert.fail(`${name}: ${error.stdout}`);
        }
      }
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
