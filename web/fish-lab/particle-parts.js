// Small pieces the particle effects share: a three.quarks emitter shape
// that places nothing (our own seeded spawns set position and velocity, as
// the library's shapes would call Math.random), and a soft round dot.
import * as THREE from 'three';

export const STILL_SHAPE = Object.freeze({
  type: 'point',
  update() {},
  initialize(p) {
    p.position.setScalar(0);
    p.velocity.setScalar(0);
  },
  toJSON: () => ({ type: 'point' }),
});

// A white 32 x 32 dot whose alpha falls off as exp(-falloff r²).
export function softDotTexture(falloff) {
  const n = 32;
  const data = new Uint8Array(n * n * 4);
  for (let y = 0; y < n; y++) {
    for (let x = 0; x < n; x++) {
      const dx = (x + 0.5) / n - 0.5;
      const dy = (y + 0.5) / n - 0.5;
      data.set([255, 255, 255, Math.round(255 * Math.exp(-(dx * dx + dy * dy) * falloff))], (y * n + x) * 4);
    }
  }
  const texture = new THREE.DataTexture(data, n, n);
  texture.magFilter = THREE.LinearFilter;
  texture.minFilter = THREE.LinearFilter;
  texture.needsUpdate = true;
  return texture;
}
