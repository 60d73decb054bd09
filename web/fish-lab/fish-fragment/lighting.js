// Fish fragment chunk: the light on the skin.
export const LIGHTING = /* glsl */ `
vec3 litDrawing(vec3 skin, vec3 N, vec3 V, float slope) {
  vec3 L = normalize(uLightDir);
  float NL = dot(N, L);
  float wrap = 0.56 + 0.44 * NL;
  vec3 bounce = vec3(0.95, 0.88, 0.72) * max(0.0, -N.y) * 0.14;
  vec3 H = normalize(L + V);
  float spec = pow(max(0.0, dot(N, H) + 0.10 * slope), 34.0) * (0.28 + 0.18 * uIridescence);
  float NV = clamp(dot(N, V), 0.0, 1.0);
  float fresnel = pow(1.0 - NV, 3.0);
  float shift = 0.5 + 0.5 * sin(TAU * (0.9 * NV + 0.35 * vUv.x + 0.06 * uTime + 0.25 * slope) + uPhase);
  vec3 tint = mix(vec3(0.75, 0.94, 1.0), vec3(0.35, 0.96, 1.0), shift);
  float rim = fresnel * (0.22 + 0.28 * uIridescence);
  float a = 0.5 * sin(2.7 * vWorldPos.x + 1.3 * uTime);
  float b = 0.5 * sin(3.1 * vWorldPos.z - 1.1 * uTime + 0.8 * vWorldPos.x);
  float shimmer = 0.22 * pow(1.0 - abs(a + b), 4.0) * max(0.15, 0.7 * N.y + 0.3);
  vec3 color = skin * (uLightColor * wrap + bounce)
    + tint * (spec + rim * (0.4 + 0.6 * skin))
    + uLightColor * shimmer * (0.35 + skin);
  color *= uTint;
  float fog = clamp((distance(cameraPosition, vWorldPos) - 4.5) * 0.025, 0.0, 0.18);
  return mix(color, uWaterHue, fog);
}
`;
