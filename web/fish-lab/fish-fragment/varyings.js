// Fish fragment chunk: the varyings and the per-pixel globals.
import { varyingDeclarations } from '../fish-varyings.js';

export const VARYINGS = /* glsl */ `
// Screen pixel size in skin coordinates, taken before any branch.
vec2 gPixel;
${varyingDeclarations('fragment')}
`;
