// Fish fragment chunk: the ink of tier 1.
export const TIER_ONE = /* glsl */ `
vec3 microFlake(Ink ink, vec3 lit, vec3 skin, Frame f, vec3 V, float caustic) {
  vec3 L = inkLightDir();
  vec3 H = normalize(L + V);
  float lx = dot(L, f.T);
  float ly = dot(L, f.B);
  float band = 0.5 + 0.30 * ly + 0.18 * lx;
  float satin = exp(-pow((vUv.y + 0.25 * (vBodyT - 0.5) - band) / 0.16, 2.0));
  // Half the tank's own lighting stays, so the satin sits in the same water.
  float wrap = 0.56 + 0.44 * dot(f.N, L);
  vec3 body = mix(lit, mix(skin, ink.base, 0.55) * wrap * (0.85 + 0.20 * inkLed()), 0.5);
  vec3 hsv = rgb2hsv(ink.base);
  float pale = smoothstep(0.62, 0.85, hsv.z) * (1.0 - smoothstep(0.10, 0.35, hsv.y));
  float red = (1.0 - smoothstep(0.02, 0.07, min(hsv.x, 1.0 - hsv.x))) * smoothstep(0.30, 0.50, hsv.y);
  float NV = clamp(dot(f.N, V), 0.0, 1.0);
  vec3 nacre = 0.5 + 0.5 * cos(TAU * (vec3(0.0, 0.33, 0.67) + 1.4 * NV + 0.3 * vUv.x));
  body = mix(body, body * (0.75 + 0.45 * nacre), 0.35 * pale);
  body = mix(body, body * vec3(1.08, 0.90, 0.96), 0.5 * red);
  float flakes = flakeLayer(vUv, vec2(103.0, 62.0), f, H, 90.0, ink.index)
    + 0.7 * flakeLayer(vUv, vec2(56.0, 33.0), f, H, 60.0, ink.index + 31.0);
  float lift = 1.0 + 1.6 * caustic;
  return body + ink.sparkle * (0.16 * satin + 0.85 * flakes * lift) * (0.7 + 0.3 * inkLed());
}
`;
