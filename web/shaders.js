// The shared tank materials and the swell table, with the base tank sizes.
// Each material and each GLSL text is a chunk of shaders/; this module is
// the one importers use.
//
// Exports
//   WIDTH, DEPTH, HEIGHT, LEVEL      base (mini) tank, world units (from aquarium/tiers.js)
//   swells                           frozen [dirX, dirZ, k, amplitude, speed] x 4 (raw directions)
//   swellTable()                     frozen swells with unit directions
//   LIGHT_DIR                        frozen unit vector of the sun ray into the water
//   U_DEFAULTS                       frozen default values of the shared uniform record
//   sharedUniforms(values?)          fresh shared record U: {name: {value}} for every U member
//   waveGLSL                         GLSL text: waterField(q, out normal, out wall)
//   photonGLSL                       GLSL text: photonUv(worldPoint), mirrored caustic-map coordinate
//   surface(U, envCube, refractionTarget) -> ShaderMaterial  water surface
//   glass(U, envCube, mirror?) -> ShaderMaterial             glass pane
//   panel(U) -> ShaderMaterial                               frosted panel
//   shaft(U) -> ShaderMaterial                               light shaft
//   receiver(material, U, {foliage, prop, sway}) -> material patched lit material
//   setEnvironment(material, envCube)                        swap the cube of a surface/glass
//
// U members read by each factory (uniform objects are shared, never copied):
//   surface  flow amplitude waterSimTex wetReflect tankWidth tankDepth tankLevel tankScale
//            ledStrength envPower lampY lampZ lightTint waterHue [orbitOptics]
//   glass    envPower wetReflect tankLevel lightTint waterHue [orbitOptics]
//   panel    clockTime causticsTex tankLevel tankScale ledStrength lightTint panelHigh panelLow
//   shaft    flow clockTime amplitude waterSimTex causticsTex rays tankLevel tankScale
//            ledStrength lightTint waterHue
//   receiver flow clockTime amplitude causticsTex caustic tankWidth tankDepth tankLevel
//            tankScale ledStrength lampY lampZ lightTint waterHue causticTint
// When U has no orbitOptics entry, surface and glass get their own
// material.uniforms.orbitOptics ({value: 0}); the scene sets it per tier.
//
// Shaders are GLSL ES 3.00 (three's ShaderMaterial on WebGL 2 adds the version
// line and maps gl_FragColor); nothing here touches WebGL until first render.
export { setEnvironment } from './shaders/environment.js';
export { glass } from './shaders/glass.js';
export { panel } from './shaders/panel.js';
export { photonGLSL } from './shaders/photon.js';
export { receiver } from './shaders/receiver.js';
export { shaft } from './shaders/shaft.js';
export { surface } from './shaders/surface.js';
export { DEPTH, HEIGHT, LEVEL, LIGHT_DIR, WIDTH, swellTable, swells } from './shaders/tank.js';
export { U_DEFAULTS, sharedUniforms } from './shaders/uniforms.js';
export { waveGLSL } from './shaders/wave.js';
