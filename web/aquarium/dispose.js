// Frees what a tree of objects holds on the GPU: the geometries, the
// materials and the textures the materials keep as their own maps. Shared
// uniform textures belong to their makers and are left alone.
export function disposeTree(root) {
  const materials = new Set();
  root.traverse((object) => {
    object.geometry?.dispose();
    for (const material of [object.material].flat()) if (material) materials.add(material);
  });
  for (const material of materials) {
    for (const value of Object.values(material)) if (value?.isTexture) value.dispose();
    material.dispose();
  }
}
