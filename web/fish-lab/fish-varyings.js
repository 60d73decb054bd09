// The varyings the fish vertex program (fish-vertex.js) hands to the fish
// fragment program (fish-fragment.js): one table both programs declare
// theirs from, so a varying cannot be written on one side and missed on the
// other. `fragment` marks the ones the fragment program reads.
export const FISH_VARYINGS = Object.freeze(
  [
    { type: 'vec2', name: 'vUv', fragment: true }, // skin texture coordinate
    { type: 'vec3', name: 'vSkin', fragment: false }, // aSkin: x = body t (0 snout, 1 tail tip), y = skin y (body units)
    { type: 'vec3', name: 'vWorldPos', fragment: true }, // world position
    { type: 'vec3', name: 'vNormal', fragment: true }, // world normal (the sheet normal, towards the eye on the sheet path)
    { type: 'float', name: 'vFin', fragment: false }, // fin mask, smoothstep(0.6, 1, body t)
    { type: 'float', name: 'vSlope', fragment: true }, // wave slope of the sheet, -1..1 (0 without DRAW_INK)
    { type: 'float', name: 'vBend', fragment: true }, // relief frame bend (DRAW_INK only, else 0)
    { type: 'float', name: 'vCrown', fragment: true }, // relief frame crown (DRAW_INK only, else 0)
    { type: 'float', name: 'vBodyT', fragment: true }, // body t (same as vSkin.x, kept for readability)
  ].map((varying) => Object.freeze(varying)),
);

// The declarations of one side, a line each: 'vertex' writes them all,
// 'fragment' declares the ones it reads.
export function varyingDeclarations(side = 'vertex') {
  return FISH_VARYINGS.filter((v) => side === 'vertex' || v.fragment)
    .map((v) => `varying ${v.type} ${v.name};`)
    .join('\n');
}
