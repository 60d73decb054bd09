// The room's environment cube of the surface and glass materials.
export function cubeTexture(envCube) {
  return envCube && envCube.isWebGLCubeRenderTarget ? envCube.texture : envCube || null;
}

// Cube render targets are stored unflipped; loaded cube maps need x mirrored.
export function envFlip(texture) {
  return texture && texture.isCubeTexture && !texture.isRenderTargetTexture ? -1 : 1;
}

export function setEnvironment(material, envCube) {
  const texture = cubeTexture(envCube);
  material.uniforms.envCube.value = texture;
  material.uniforms.envFlip.value = envFlip(texture);
}

export function optics(U) {
  return U.orbitOptics || { value: 0 };
}
