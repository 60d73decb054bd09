// JavaScript numbers written as GLSL, and a define set once.
export const glslFloat = (x) => (Number.isInteger(x) ? `${x}.0` : String(x));
export const glslVec3 = (a) => `vec3(${a.map((x) => glslFloat(Number(x.toFixed(4)))).join(', ')})`;

export const defineOnce = (name) => `#ifndef ${name}\n#define ${name}\n#endif`;
