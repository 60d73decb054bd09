// Small pieces every material of the pages shares: numbers as GLSL, a
// define set once, three's output chunks and the world-space vertex program.

// A JavaScript number as a GLSL float literal: a whole number gains ".0",
// anything already written with a point or an exponent stays as it is.
export const glslFloat = (v) => {
  const s = String(v);
  return s.includes('.') || s.includes('e') ? s : `${s}.0`;
};

// Three numbers as a vec3, each rounded to four decimals.
export const glslVec3 = (a) => `vec3(${a.map((x) => glslFloat(Number(x.toFixed(4)))).join(', ')})`;

export const defineOnce = (name) => `#ifndef ${name}\n#define ${name}\n#endif`;

export const OUTPUT_CHUNKS = `
  #include <tonemapping_fragment>
  #include <colorspace_fragment>
`;

export const WORLD_VERTEX = `
varying vec3 vWorld;
varying vec3 vNormal;
varying vec2 vUv;
void main() {
  vUv = uv;
  vec4 world = modelMatrix * vec4(position, 1.0);
  vWorld = world.xyz;
  vNormal = normalize(transpose(inverse(mat3(modelMatrix))) * normal);
  gl_Position = projectionMatrix * viewMatrix * world;
}
`;
