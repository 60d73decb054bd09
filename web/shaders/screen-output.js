// The screen's output (ACES tone mapping and the sRGB transfer) done in the
// shader under a uniform instead of in the program's defines. three gives a
// lit material one program for the screen and another for a render target,
// as it tone-maps and encodes only on the screen; the tank draws every
// material into the refraction target and the side mirrors too, so each
// would compile twice. Here the renderer runs untoned and linear
// everywhere, and a negative tone-mapping exposure, which three hands
// every program, asks a program for the screen's output.
import * as THREE from 'three';

// Defines of a material that is encoded for the screen but not tone-mapped
// there (what `toneMapped: false` does otherwise).
export const UNTONED = Object.freeze({ UNTONED_OUTPUT: '' });

const GUARD = 'TONE_MAPPING_PARS';

// Guards three's chunks so they can be pulled in twice, and makes the
// screen's output available wherever the colour-space chunks are. A
// renderer with a tone mapping of its own (TONE_MAPPING defined) or a
// positive exposure draws exactly as before. Idempotent.
export function installScreenOutput(chunks = THREE.ShaderChunk) {
  if (chunks.tonemapping_pars_fragment.includes(GUARD)) return;
  chunks.tonemapping_pars_fragment = `
#ifndef ${GUARD}
#define ${GUARD}
${chunks.tonemapping_pars_fragment}
#endif
`;
  chunks.colorspace_pars_fragment = `${chunks.colorspace_pars_fragment}
#ifndef TONE_MAPPING
${chunks.tonemapping_pars_fragment}
#endif
`;
  // ACES scales by the exposure first, so the negated colour with the
  // negated exposure gives the very numbers of a positive one.
  chunks.tonemapping_fragment = `${chunks.tonemapping_fragment}
#if !defined( TONE_MAPPING ) && !defined( UNTONED_OUTPUT )
	if ( toneMappingExposure < 0.0 ) gl_FragColor.rgb = ACESFilmicToneMapping( -gl_FragColor.rgb );
#endif
`;
  chunks.colorspace_fragment = `${chunks.colorspace_fragment}
#ifndef TONE_MAPPING
	if ( toneMappingExposure < 0.0 ) gl_FragColor = sRGBTransferOETF( gl_FragColor );
#endif
`;
}

// Sets a renderer up for the above: one set of programs for every target.
export function useScreenOutput(renderer) {
  installScreenOutput();
  renderer.toneMapping = THREE.NoToneMapping;
  renderer.outputColorSpace = THREE.LinearSRGBColorSpace;
}

const clear = new THREE.Color();
const screenClear = new THREE.Color();

// Runs draw() with the screen's output asked for: the exposure negated,
// and the clear colour encoded as three encodes it for the screen (it
// clears in the output's colour space, linear here). Both come back after.
export function drawForScreen(renderer, draw) {
  const exposure = renderer.toneMappingExposure;
  const alpha = renderer.getClearAlpha();
  renderer.getClearColor(clear);
  screenClear.copy(clear).convertLinearToSRGB();
  renderer.toneMappingExposure = -Math.abs(exposure);
  renderer.setClearColor(screenClear, alpha);
  try {
    draw();
  } finally {
    renderer.toneMappingExposure = exposure;
    renderer.setClearColor(clear, alpha);
  }
}
