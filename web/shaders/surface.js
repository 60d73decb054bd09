// The water surface material.
import * as THREE from 'three';
import { cubeTexture, envFlip, optics } from './environment.js';
import { SURFACE_U, SURFACE_FRAGMENT } from './surface-fragment.js';
import { SURFACE_VERTEX } from './surface-vertex.js';
import { pick } from './uniforms.js';

// Water surface: any flat plane at the water level covering the tank (world
// x, z divided by tankScale give the base-tank point). Reads the refraction
// target's colour and depth texture and three's own projection matrix.
export function surface(U, envCube, refractionTarget) {
  const texture = cubeTexture(envCube);
  return new THREE.ShaderMaterial({
    name: 'water-surface',
    uniforms: {
      ...pick(U, SURFACE_U),
      orbitOptics: optics(U),
      envCube: { value: texture },
      envFlip: { value: envFlip(texture) },
      refractionMap: { value: refractionTarget ? refractionTarget.texture : null },
      refractionDepth: { value: refractionTarget ? refractionTarget.depthTexture : null },
      // Kept for callers that hand over the planes; the depth is linearised
      // from the projection matrix itself, so they never go stale.
      cameraNear: { value: 0.08 },
      cameraFar: { value: 95 },
    },
    vertexShader: SURFACE_VERTEX,
    fragmentShader: SURFACE_FRAGMENT,
    side: THREE.DoubleSide,
  });
}
