// Fragment program of the fish: lights the drawing, draws the halo of the
// strongest inks outside it, gives every ink tier its own surface look and
// paints the legacy effect layers of old drawings. The source is assembled
// from the chunks of fish-fragment/, each a GLSL text, in the order below.
//
// For THREE.ShaderMaterial with the default GLSL version, like fish-vertex.js:
// three adds "#version 300 es" on WebGL 2 and maps varying / gl_FragColor;
// texture() and texelFetch() are used directly.
//
// Exports
//   FISH_FRAGMENT_UNIFORMS        frozen {name: {type, when}}: every uniform read;
//                                 `when` names the flag that brings it (null: always)
//   fishFragmentUniformNames(flags) the names one variant declares
//   INK_STYLE_CODES               frozen style -> code, the palette's row-2 green byte
//   LEGACY_CHANNELS               frozen legacy layer rows in channel order
//   SHOULDER_KNEE                 channels above it are compressed
//   fishFragmentShader(flags)     GLSL source; flags {paper, ink, tankWater, legacyOverlap, legacyFx, rarity}
//
// Varyings read (written by fish-vertex.js): those of fish-varyings.js marked
// `fragment`.
import { photonGLSL } from '../shaders.js';
import { defineOnce } from '../shaders/glsl.js';
import { DOTS } from './fish-fragment/dots.js';
import { HELPERS } from './fish-fragment/helpers.js';
import { INK_COMMON } from './fish-fragment/ink-common.js';
import { INK_SHADE } from './fish-fragment/ink-shade.js';
import { LEGACY } from './fish-fragment/legacy.js';
import { LIGHTING } from './fish-fragment/lighting.js';
import { MAIN } from './fish-fragment/main.js';
import { PAINT_FRAME } from './fish-fragment/paint-frame.js';
import { RARITY } from './fish-fragment/rarity.js';
import { TIER_FIVE } from './fish-fragment/tier-five.js';
import { TIER_HIGH } from './fish-fragment/tier-high.js';
import { TIER_ONE } from './fish-fragment/tier-one.js';
import { FISH_FRAGMENT_UNIFORMS, fishFragmentUniformNames, variant } from './fish-fragment/uniforms.js';
import { VARYINGS } from './fish-fragment/varyings.js';

export { INK_STYLE_CODES, LEGACY_CHANNELS, SHOULDER_KNEE } from './fish-fragment/tables.js';
export { FISH_FRAGMENT_UNIFORMS, fishFragmentUniformNames };

export function fishFragmentShader(flags = {}) {
  const v = variant(flags);
  const defines = [];
  if (v.paper) defines.push('PAPER_CAMERA');
  if (v.ink) defines.push('DRAW_INK');
  if (v.tankWater) defines.push('T1_TANK_WATER');
  if (v.overlap) defines.push('DRAW_LEGACY_OVERLAP');
  if (v.fxAlone) defines.push('DRAW_FX');
  if (v.rarity) defines.push('RARITY_FX');
  const uniforms = fishFragmentUniformNames(flags)
    .map((name) => `uniform ${FISH_FRAGMENT_UNIFORMS[name].type} ${name};`)
    .join('\n');
  const parts = [defines.map(defineOnce).join('\n'), uniforms, VARYINGS, HELPERS, LIGHTING];
  if (v.tankWater) parts.push('#define tankScale uT1TankScale', photonGLSL, '#undef tankScale');
  if (v.effects) parts.push(DOTS);
  if (v.ink) parts.push(INK_COMMON, TIER_ONE, PAINT_FRAME, TIER_FIVE);
  if (v.ink) parts.push(TIER_HIGH, INK_SHADE);
  if (v.legacy) parts.push(LEGACY());
  if (v.rarity) parts.push(RARITY);
  parts.push(MAIN);
  return parts.join('\n');
}
