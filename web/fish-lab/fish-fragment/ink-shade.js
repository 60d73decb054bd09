// Fish fragment chunk: the shading of one inked texel.
import { glslFloat } from '../../shaders/glsl.js';
import { INK_STYLE_CODES } from './tables.js';

// The ink shading of one texel: lit colour in, shaded colour out.
export const INK_SHADE = /* glsl */ `
vec3 shadeInk(vec3 lit, vec4 skin, vec3 N, vec3 V, float brightness, float night) {
  Ink ink = inkAt(vUv);
  if (ink.index < 0.5 || ink.coverage <= 0.0 || brightness <= 0.0) return lit;
  float lum = luma(skin.rgb);
  float glowGain = 0.85 + 0.15 * brightness;
  if (ink.tier < 1.5) {
    Frame f = localFrame(N);
    float outline = darkOutline(lum, ink.base, 0.022, 0.058);
    float spare = max(outline, whiteEye(skin.rgb, ink.base));
    float weight = ink.coverage * min(1.0, brightness) * smoothstep(0.60, 0.96, skin.a) * (1.0 - spare);
    vec3 paint = microFlake(ink, lit, skin.rgb, f, V, inkCaustic()) * glowGain;
    paint += ink.base * 0.18 * night;
    return mix(lit, shoulder(paint), weight);
  }
  if (ink.tier < 5.5) {
    Frame f = localFrame(N);
    vec3 L = inkLightDir();
    vec3 H = normalize(L + V);
    vec2 rc = strokeMeasure(vUv, lum);
    float outline = darkOutline(lum, ink.base, 0.032, 0.078);
    float stroke = smoothstep(0.022, 0.098, -rc.x) * smoothstep(0.035, 0.15, rc.y);
    float weight = ink.coverage * min(1.0, brightness) * smoothstep(0.60, 0.96, skin.a)
      * (1.0 - outline) * (1.0 - whiteEye(skin.rgb, ink.base)) * (1.0 - 0.90 * stroke);
    if (weight <= 0.0) return lit;
    float caustic = inkCaustic();
    vec3 body;
    if (ink.tier < 2.5) body = neonBody(ink, f, L, caustic);
    else if (ink.tier < 3.5) body = starBody(ink, f, V, caustic);
    else if (ink.tier < 4.5) body = liquidGold(ink, caustic);
    else if (ink.style < ${glslFloat(INK_STYLE_CODES.bubble - 0.5)}) body = sakuraWorld(ink, night);
    else if (ink.style < ${glslFloat(INK_STYLE_CODES.coin - 0.5)}) body = bubbleWorld(ink, f.N, V);
    else if (ink.style < ${glslFloat(INK_STYLE_CODES.firefly - 0.5)}) body = coinWorld(ink, f, L);
    else body = fireflyWorld(ink, night);
    vec3 paint = body * inkIllumination(dot(f.N, L), ink.tier, night);
    Probe probe = rimProbe(vUv, ink.index);
    float NV = clamp(dot(f.N, V), 0.0, 1.0);
    vec3 rimColor = mix(ink.sparkle, vec3(1.0), 0.3);
    paint += rimColor * (0.22 * probe.edge + 0.10 * probe.wall * (1.0 - NV));
    paint += rimColor * 0.12 * probe.broad * max(0.0, probe.outward.y) * pow(max(0.0, dot(f.N, H)), 8.0);
    paint += ink.base * 0.10 * probe.broad * max(0.0, -probe.outward.y);
    paint *= 1.0 - 0.12 * probe.cavity;
    float clean = (1.0 - smoothstep(0.01, 0.05, abs(rc.x))) * (1.0 - smoothstep(0.04, 0.12, rc.y));
    paint += ink.sparkle * stardust(vUv, ink.tier, f, H, ink.index) * clean * 0.55 * (1.0 + caustic);
    paint += ink.base * 0.22 * night;
    return mix(lit, shoulder(paint * glowGain), weight);
  }
  vec3 shaded;
  if (ink.style < ${glslFloat(INK_STYLE_CODES.thunder - 0.5)}) {
    shaded = soulflame(ink, night);
  } else if (ink.style < ${glslFloat(INK_STYLE_CODES.ice - 0.5)}) {
    shaded = thunder(ink);
  } else if (ink.style < ${glslFloat(INK_STYLE_CODES.prism - 0.5)}) {
    shaded = iceCrystal(ink, N, V);
  } else if (ink.style < ${glslFloat(INK_STYLE_CODES.nebula - 0.5)}) {
    shaded = prismFilm(ink, N, V);
  } else {
    shaded = nebula(ink, localFrame(N), V);
  }
  shaded = shoulder((shaded + ink.base * 0.20 * night) * glowGain);
  if (abs(ink.style - ${glslFloat(INK_STYLE_CODES.soulflame)}) < 0.5) shaded *= 1.0 + uSoulHDR;
  // Near-black strokes keep the drawing; white eyes stay eyes.
  float detail = (0.32 + 0.68 * smoothstep(0.012, 0.19, lum)) * (1.0 - whiteEye(skin.rgb, ink.base));
  return mix(lit, shaded, clamp(ink.coverage * detail * min(1.0, brightness), 0.0, 1.0));
}
`;
