// The fish obstacles of the starting scape in the mini tank, as the decor
// scene builds them from the embedded models (read from disk): solid cells
// of every piece, the driftwood's swim-through point, the plants' foliage
// boxes. Shared by the school soak and the school benchmark.
import * as THREE from 'three';
import { ground } from '../../web/art.js';
import { createDecorScene } from '../../web/decor-3d.js';
import { sharedUniforms } from '../../web/shaders.js';
import { DEFAULT_SCAPE, diskModelLoader } from './decor-models.mjs';

export async function defaultScapeObstacles() {
  const decor = createDecorScene(new THREE.Scene(), sharedUniforms(), ground, () => {}, { translationCache: true, loadModel: diskModelLoader() });
  decor.set(DEFAULT_SCAPE, null);
  await decor.whenReady();
  return decor.obstacles();
}
