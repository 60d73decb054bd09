// The buffer an ink effect draws from: one geometry of a fixed number of
// vertices and the one object (point cloud or strip mesh) that draws it with
// the effect's material. The effect writes its attributes' arrays each frame
// and hands them to the renderer with flush().
import * as THREE from 'three';

// vertices: the fixed vertex count; Kind: THREE.Points or THREE.Mesh.
export function createParticleBuffer({ vertices, Kind, material, name, renderOrder }) {
  const geometry = new THREE.BufferGeometry();
  const flushed = [];
  const object = new Kind(geometry, material);
  object.name = name;
  object.frustumCulled = false;
  object.renderOrder = renderOrder;

  function add(attributeName, size, fill, usage) {
    const attribute = new THREE.BufferAttribute(new Float32Array(vertices * size), size);
    if (usage) attribute.setUsage(usage);
    if (fill) for (let v = 0; v < vertices; v++) attribute.array[v] = fill(v);
    geometry.setAttribute(attributeName, attribute);
    return attribute;
  }

  return {
    object,
    geometry,
    // An attribute the effect rewrites every frame.
    stream: (attributeName, size) => {
      const attribute = add(attributeName, size, null, THREE.DynamicDrawUsage);
      flushed.push(attribute);
      return attribute;
    },
    // A one-value attribute filled once from fill(vertex); `rewritten` when
    // the frame also writes it.
    still: (attributeName, fill, { rewritten = false } = {}) => {
      const attribute = add(attributeName, 1, fill, null);
      if (rewritten) flushed.push(attribute);
      return attribute;
    },
    index: (list) => geometry.setIndex(list),
    flush() {
      for (const attribute of flushed) attribute.needsUpdate = true;
    },
    dispose() {
      geometry.dispose();
      material.dispose();
    },
  };
}
