// Post-processing of the large tank: render, bloom, output and a vignette.
import * as THREE from 'three';
import { EffectComposer } from 'three/addons/postprocessing/EffectComposer.js';
import { OutputPass } from 'three/addons/postprocessing/OutputPass.js';
import { RenderPass } from 'three/addons/postprocessing/RenderPass.js';
import { ShaderPass } from 'three/addons/postprocessing/ShaderPass.js';
import { UnrealBloomPass } from 'three/addons/postprocessing/UnrealBloomPass.js';

export const BLOOM = Object.freeze({ strength: 0.14, radius: 0.35, threshold: 1.35 });
export const VIGNETTE_STRENGTH = 0.22;

export const VignetteShader = Object.freeze({
  name: 'TankVignette',
  uniforms: { tDiffuse: { value: null }, strength: { value: VIGNETTE_STRENGTH } },
  vertexShader: /* glsl */ `
varying vec2 vUv;
void main() {
  vUv = uv;
  gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
}`,
  fragmentShader: /* glsl */ `
uniform sampler2D tDiffuse;
uniform float strength;
varying vec2 vUv;
void main() {
  vec4 c = texture2D(tDiffuse, vUv);
  vec2 d = vUv - 0.5;
  c.rgb *= clamp(1.0 - dot(d, d) * strength * 1.35, 0.65, 1.0);
  gl_FragColor = c;
}`,
});

// Whether this context can render into half-float colour targets.
export function supportsHalfFloat(renderer) {
  const ext = renderer.extensions;
  return ext.has('EXT_color_buffer_float') || ext.has('EXT_color_buffer_half_float');
}

export function buildComposer(renderer, scene, camera) {
  const samples = Math.min(4, renderer.capabilities.maxSamples ?? 0);
  const target = new THREE.WebGLRenderTarget(1, 1, { type: THREE.HalfFloatType, samples });
  const composer = new EffectComposer(renderer, target);
  const bloom = new UnrealBloomPass(new THREE.Vector2(1, 1), BLOOM.strength, BLOOM.radius, BLOOM.threshold);
  const vignette = new ShaderPass(VignetteShader);
  composer.addPass(new RenderPass(scene, camera));
  composer.addPass(bloom);
  composer.addPass(new OutputPass());
  composer.addPass(vignette);
  return {
    composer,
    bloom,
    vignette,
    dispose() {
      for (const pass of composer.passes) pass.dispose();
      // The composer's two targets: the one given here and its copy.
      composer.dispose();
    },
  };
}
