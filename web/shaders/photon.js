// Tank chunk: photonUv(worldPoint), the mirrored caustic-map coordinate.
// World point -> mirrored caustic-map coordinate. Needs tankScale declared.
export const photonGLSL = `
vec2 photonPlane(vec3 p) {
  return p.xz + vec2(0.12, 0.09) * (p.y - 0.35 * tankScale.y);
}
vec2 photonMirror(vec2 uv) {
  return abs(fract(uv * 0.5 + 0.5) * 2.0 - 1.0);
}
vec2 photonUv(vec3 p) {
  return photonMirror(photonPlane(p) / vec2(4.8, 4.6) + 0.5);
}
`;
