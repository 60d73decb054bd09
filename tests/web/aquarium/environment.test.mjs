// The room's environment cube before its capture: its storage is made with
// every level blank, without asking the GPU to generate levels of a cube
// nothing was drawn into; the capture still generates them.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { buildEnvironment } from '../../../web/aquarium/environment.js';

// A renderer that records how the cube was set up and the GL calls made
// on the side, with GL's constants as plain names.
function recordingRenderer() {
  const calls = [];
  const bound = { texture: 'before' };
  const names = ['RGBA16F', 'HALF_FLOAT', 'RGBA8', 'UNSIGNED_BYTE', 'RGBA', 'TEXTURE_CUBE_MAP', 'TEXTURE_BINDING_CUBE_MAP'];
  const gl = Object.fromEntries(names.map((n) => [n, n]));
  gl.TEXTURE_CUBE_MAP_POSITIVE_X = 0;
  Object.assign(gl, {
    getParameter: (name) => (name === 'TEXTURE_BINDING_CUBE_MAP' ? bound.texture : null),
    bindTexture: (target, texture) => {
      bound.texture = texture;
    },
    texImage2D: (face, level, internal, width, height, border, format, type, data) =>
      calls.push({ face, level, internal, width, height, format, type, data, into: bound.texture }),
  });
  const textures = new Map();
  const renderer = {
    inits: [],
    initRenderTarget(target) {
      renderer.inits.push({ generateMipmaps: target.texture.generateMipmaps });
      textures.set(target.texture, 'cube-texture');
    },
    getContext: () => gl,
    properties: { get: (texture) => ({ __webglTexture: textures.get(texture) }) },
  };
  return { renderer, calls, bound };
}

test('environment cube: blank levels made directly, none generated, the capture generates them', () => {
  for (const [halfFloat, internal, type] of [
    [true, 'RGBA16F', 'HALF_FLOAT'],
    [false, 'RGBA8', 'UNSIGNED_BYTE'],
  ]) {
    const { renderer, calls, bound } = recordingRenderer();
    const env = buildEnvironment(renderer, halfFloat);
    assert.deepEqual(renderer.inits, [{ generateMipmaps: false }], 'the storage is made without generating levels');
    assert.equal(env.cube.texture.generateMipmaps, true, 'drawing into the cube generates its levels');
    const sizes = [64, 32, 16, 8, 4, 2, 1];
    const expected = [];
    for (let face = 0; face < 6; face++) {
      sizes.forEach((size, i) =>
        expected.push({ face, level: i + 1, internal, width: size, height: size, format: 'RGBA', type, data: null, into: 'cube-texture' }),
      );
    }
    assert.deepEqual(calls, expected);
    assert.equal(bound.texture, 'before', 'the binding three knows of is put back');
  }
});
