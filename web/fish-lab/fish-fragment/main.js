// Fish fragment chunk: main().
export const MAIN = /* glsl */ `
void main() {
  gPixel = vec2(length(vec2(dFdx(vUv.x), dFdy(vUv.x))), length(vec2(dFdx(vUv.y), dFdy(vUv.y))));
  vec4 skin = texture(uMap, vUv);
  vec3 V = normalize(cameraPosition - vWorldPos);
  vec3 N = normalize(vNormal);
  // Both faces are drawn; the lit side is the one towards the eye.
  if (dot(N, V) < 0.0) N = -N;
#if defined(DRAW_INK) || defined(DRAW_FX)
  float brightness = max(uFxBrightness, 0.0);
  float night = clamp(uDrawNight, 0.0, 1.0);
#endif
  if (skin.a < 0.22) {
#if defined(DRAW_INK)
    vec4 halo = inkHalo(vUv, skin.a, brightness);
#elif defined(DRAW_FX)
    vec4 halo = legacyHalo(vUv, skin.a, brightness);
#else
    vec4 halo = vec4(0.0);
#endif
#ifdef RARITY_FX
    if (halo.a <= 0.0) halo = rarityHalo(vUv, skin.a);
#endif
    if (halo.a <= 0.0) discard;
    gl_FragColor = halo;
    return;
  }
  vec3 color = litDrawing(skin.rgb, N, V, vSlope);
#ifdef RARITY_FX
  color = rarityShade(color, vUv);
#endif
#ifdef DRAW_INK
  vec3 inked = shadeInk(color, skin, N, V, brightness, night);
#ifdef DRAW_LEGACY_OVERLAP
  vec4 fxA = texture(uDrawFX, vUv);
  vec4 fxB = texture(uDrawFX2, vUv);
  // Where old layers overlapped, their paint replaces the ink shading.
  inked = mix(inked, legacyPaint(color, fxA, fxB, N, V, brightness, night), step(0.5, fxB.a));
#endif
  color = inked;
#elif defined(DRAW_FX)
  color = legacyPaint(color, texture(uDrawFX, vUv), texture(uDrawFX2, vUv), N, V, brightness, night);
#endif
  gl_FragColor = vec4(color, skin.a);
}
`;
