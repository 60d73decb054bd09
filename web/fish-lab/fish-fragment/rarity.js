// Fish fragment chunk: the glow of a catalog fish's rarity effect. An aura
// breathes around the drawing in the fish's tint; gold glows gold; the
// trails glow in a hue that drifts along the body. Every effect sweeps a
// sheen across the skin, stronger for gold and the trails. Kept well below
// the bloom threshold, so the doodle's strokes stay readable.
export const RARITY = /* glsl */ `
vec3 rarityColour(vec2 uv) {
  float code = floor(uEffect + 0.5);
  if (code == 2.0 || code == 4.0) return vec3(1.0, 0.8, 0.36);
  if (code == 3.0 || code == 5.0) {
    float h = fract(0.08 * uTime + 0.5 * uv.x + uPhase / TAU);
    vec3 hue = clamp(abs(mod(h * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
    return 0.3 + 0.7 * hue;
  }
  return uEffectColor;
}

float rarityPulse() {
  return 0.78 + 0.22 * sin(2.1 * uTime + uPhase);
}

// Outside the drawing: a soft ring where the drawing is near.
vec4 rarityHalo(vec2 uv, float alpha) {
  float near = 0.0;
  for (int i = 0; i < 8; i++) {
    float a = float(i) * TAU / 8.0;
    near += texture(uMap, uv + vec2(cos(a), sin(a)) * vec2(0.018, 0.026)).a;
  }
  float w = smoothstep(0.04, 0.5, near / 8.0) * (1.0 - alpha / 0.22);
  if (w < 0.02) return vec4(0.0);
  return vec4(rarityColour(uv) * 0.9, w * 0.42 * rarityPulse());
}

vec3 rarityShade(vec3 color, vec2 uv) {
  float band = pow(max(0.0, sin(TAU * (0.9 * uv.x - 0.22 * uTime) + uPhase)), 14.0);
  float sheen = uEffect > 1.5 ? 0.32 : 0.1;
  return color + rarityColour(uv) * band * sheen * rarityPulse();
}
`;
