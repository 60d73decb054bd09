// The shared uniform record U itself comes from the materials' module
// (`sharedUniforms`): every tank material holds its entries by reference, so
// a light scene or a tuning change reaches them all. Here: what the scene
// derives from it, and the setting of a material's own uniforms.

// Plain values of U for diagnostics: numbers, colours as hex, vectors as arrays.
export function uniformValues(U) {
  const out = {};
  for (const [name, { value }] of Object.entries(U)) {
    if (typeof value === 'number') out[name] = value;
    else if (value?.isColor) out[name] = value.getHex();
    else if (value?.isVector3) out[name] = value.toArray();
    else out[name] = value ? (value.uuid ?? true) : null;
  }
  return out;
}

// The record handed to every drawn fish so its ink follows the caustics:
// the same uniform objects, not copies.
export function inkWaterRecord(U, lightDir) {
  return Object.freeze({
    uT1Caustics: U.causticsTex,
    uT1Flow: U.flow,
    uT1TankLevel: U.tankLevel,
    uT1TankScale: U.tankScale,
    uT1Led: U.ledStrength,
    uT1LightDir: { value: lightDir },
  });
}

// Sets a uniform of a material's own when the material has it; a matrix is
// copied into the one the material holds.
export function setUniform(material, name, value) {
  const u = material?.uniforms?.[name];
  if (!u) return;
  if (u.value?.isMatrix4 && value?.isMatrix4) u.value.copy(value);
  else u.value = value;
}
