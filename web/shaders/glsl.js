// Small pieces every tank material shares: numbers as GLSL, three's
// output chunks and the world-space vertex program.
export const f = (v) => {
  const s = String(v);
  return s.includes('.') || s.includes('e') ? s : `${s}.0`;
};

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
