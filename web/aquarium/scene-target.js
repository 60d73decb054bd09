// The render targets the scene is drawn into besides the screen: the
// refraction pass and the side mirrors. They share one colour and depth
// layout, as software GL builds a draw routine per program for each layout
// it draws into; a second layout would build (and on a warm start, miss in
// the shader cache) every routine again.
import * as THREE from 'three';

export function sceneTarget(halfFloat) {
  return new THREE.WebGLRenderTarget(1, 1, {
    type: halfFloat ? THREE.HalfFloatType : THREE.UnsignedByteType,
    depthTexture: new THREE.DepthTexture(1, 1, THREE.FloatType),
  });
}
