// Water absorption, caustics and sway on three's lit materials.
import { RECEIVER_FRAGMENT_U, RECEIVER_FRAGMENT_HEAD, RECEIVER_LIGHT } from './receiver-fragment.js';
import { RECEIVER_VERTEX_U, RECEIVER_VERTEX_HEAD, RECEIVER_SWAY, RECEIVER_WORLD } from './receiver-vertex.js';
import { pick } from './uniforms.js';

// Adds water absorption, caustics and (optionally) sway to a lit three
// material, in place. sway = {base, height, strength} in the object's units;
// its values live in material.userData.receiver and may be changed later.
export function receiver(material, U, options = {}) {
  const foliage = Boolean(options.foliage);
  const prop = Boolean(options.prop);
  const sway = options.sway || null;
  const swayUniforms = {
    swayBase: { value: sway ? Number(sway.base) || 0 : 0 },
    swayHeight: { value: sway ? Number(sway.height) || 1 : 1 },
    swayStrength: { value: sway ? Number(sway.strength) || 0 : 0 },
  };
  const shared = { ...pick(U, RECEIVER_VERTEX_U), ...pick(U, RECEIVER_FRAGMENT_U) };
  const flags = [foliage ? '#define RECEIVER_FOLIAGE' : '', prop ? '#define RECEIVER_PROP' : '', sway ? '#define RECEIVER_SWAY' : ''].join('\n');
  const key = `receiver:${foliage ? 1 : 0}${prop ? 1 : 0}${sway ? 1 : 0}`;

  material.onBeforeCompile = (shader) => {
    Object.assign(shader.uniforms, shared, swayUniforms);
    shader.vertexShader = `${flags}\n${shader.vertexShader}`
      .replace('#include <common>', `#include <common>\n${RECEIVER_VERTEX_HEAD}`)
      .replace('#include <begin_vertex>', `#include <begin_vertex>\n${RECEIVER_SWAY}`)
      .replace('#include <project_vertex>', `#include <project_vertex>\n${RECEIVER_WORLD}`);
    shader.fragmentShader = `${flags}\n${shader.fragmentShader}`
      .replace('#include <common>', `#include <common>\n${RECEIVER_FRAGMENT_HEAD}`)
      .replace('#include <opaque_fragment>', `${RECEIVER_LIGHT}\n#include <opaque_fragment>`);
  };
  material.customProgramCacheKey = () => key;
  material.userData.receiver = swayUniforms;
  material.needsUpdate = true;
  return material;
}
