// Tank chunk: the vertex program of the water surface.
import { declare } from './uniforms.js';
import { waveGLSL } from './wave.js';

export const SURFACE_VERTEX = `
${declare(['waterSimTex', 'flow', 'amplitude', 'tankScale'])}
${waveGLSL}
varying vec2 vQ;
varying vec3 vWorld;
varying vec3 vView;
void main() {
  // The field lives in base-tank units: undo the tier scale of the (centred)
  // tank, so any flat plane at the water level works, however it is oriented.
  vec4 world = modelMatrix * vec4(position, 1.0);
  vec2 q = world.xz / tankScale.xz;
  vec3 n;
  float wall;
  vec3 d = waterField(q, n, wall);
  vQ = q;
  world.xyz += d * tankScale;
  vWorld = world.xyz;
  vec4 view = viewMatrix * world;
  vView = view.xyz;
  gl_Position = projectionMatrix * view;
}
`;
