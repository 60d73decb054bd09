// The room the tank stands in, as the glass and water see it: a dark room
// with six emissive panels, captured once into a small cube map (for the
// glass and water materials) and a prefiltered map (the scene environment).
import * as THREE from 'three';

export const ROOM_BACKGROUND = Object.freeze([0.028, 0.046, 0.056]);

// width, height, position, colour, energy
export const ROOM_PANELS = Object.freeze([
  [13, 4.2, [-4, 6.2, -4], 0xc8e8ff, 2.4],
  [6.8, 5.4, [7.2, 3.2, -2], 0xd4f2ff, 2.0],
  [9.5, 2.6, [-4, 4.2, 7.2], 0xffe6cc, 1.2],
  [8.6, 0.46, [0, 4.2, -0.75], 0xfff4d6, 8.5],
  [1.8, 6.4, [-8.2, 1.2, 0], 0xe6f8ff, 1.3],
  [2.2, 5.0, [8.4, 1.6, 3.2], 0xd8f0ff, 1.1],
]);

function roomScene() {
  const scene = new THREE.Scene();
  scene.background = new THREE.Color(...ROOM_BACKGROUND);
  for (const [w, h, [x, y, z], color, energy] of ROOM_PANELS) {
    const material = new THREE.MeshBasicMaterial({ color: new THREE.Color(color).multiplyScalar(energy), side: THREE.DoubleSide });
    const mesh = new THREE.Mesh(new THREE.PlaneGeometry(w, h), material);
    mesh.position.set(x, y, z);
    mesh.lookAt(0, 0, 0);
    scene.add(mesh);
  }
  return scene;
}

function disposeScene(scene) {
  scene.traverse((o) => {
    o.geometry?.dispose();
    o.material?.dispose();
  });
}

// Makes the cube's storage with every level blank. Generating the levels
// of a cube nothing has been drawn into yet holds software GL for about
// 0.2 s, for levels that come out blank anyway; the capture generates
// them from what it draws.
function initBlank(renderer, cube, halfFloat) {
  cube.texture.generateMipmaps = false;
  renderer.initRenderTarget(cube);
  cube.texture.generateMipmaps = true;
  const gl = renderer.getContext();
  const texture = renderer.properties.get(cube.texture).__webglTexture;
  const [internal, type] = halfFloat ? [gl.RGBA16F, gl.HALF_FLOAT] : [gl.RGBA8, gl.UNSIGNED_BYTE];
  const previous = gl.getParameter(gl.TEXTURE_BINDING_CUBE_MAP);
  gl.bindTexture(gl.TEXTURE_CUBE_MAP, texture);
  for (let face = 0; face < 6; face++) {
    for (let level = 1, size = cube.width >> 1; size >= 1; level++, size >>= 1) {
      gl.texImage2D(gl.TEXTURE_CUBE_MAP_POSITIVE_X + face, level, internal, size, size, 0, gl.RGBA, type, null);
    }
  }
  gl.bindTexture(gl.TEXTURE_CUBE_MAP, previous);
}

// {cube, pmrem, capture, dispose}: cube is a 128-pixel cube render target,
// ready to be sampled (dark) at once; pmrem the 256-pixel prefiltered
// target, null until `capture` has drawn the room into both. The capture
// costs a few programs and passes, so the tank makes it after its first
// frame.
export function buildEnvironment(renderer, halfFloat) {
  const cube = new THREE.WebGLCubeRenderTarget(128, {
    type: halfFloat ? THREE.HalfFloatType : THREE.UnsignedByteType,
    generateMipmaps: true,
    minFilter: THREE.LinearMipmapLinearFilter,
    magFilter: THREE.LinearFilter,
  });
  initBlank(renderer, cube, halfFloat);
  let pmrem = null;
  return {
    cube,
    get pmrem() {
      return pmrem;
    },
    // Draws the room once; answers the prefiltered texture.
    capture() {
      if (pmrem) return pmrem.texture;
      const scene = roomScene();
      new THREE.CubeCamera(0.1, 100, cube).update(renderer, scene);
      const generator = new THREE.PMREMGenerator(renderer);
      pmrem = generator.fromScene(scene, 0, 0.1, 100, { size: 256 });
      generator.dispose();
      disposeScene(scene);
      return pmrem.texture;
    },
    dispose() {
      cube.dispose();
      pmrem?.dispose();
    },
  };
}
