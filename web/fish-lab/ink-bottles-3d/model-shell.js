// The glass of a model bottle and what the model hangs on it: clear glass
// with a rim glow and the model's ornaments, all fading to the locked
// silhouette's colour. The template's geometries are shared, never freed here.
import * as THREE from 'three';
import { LOCKED_COLOR } from './materials.js';

function rimMaterial() {
  return new THREE.ShaderMaterial({
    vertexShader: `varying vec3 vN; varying vec3 vV;
      void main() { vec4 w = modelMatrix * vec4(position, 1.0); vN = normalize(mat3(modelMatrix) * normal); vV = normalize(cameraPosition - w.xyz); gl_Position = projectionMatrix * viewMatrix * w; }`,
    fragmentShader: `uniform float uFade; varying vec3 vN; varying vec3 vV;
      void main() { float f = pow(1.0 - abs(dot(normalize(vN), normalize(vV))), 3.0); gl_FragColor = vec4(vec3(0.35, 0.6, 1.0) * f * uFade, f * uFade); }`,
    uniforms: { uFade: { value: 1 } },
    transparent: true,
    depthWrite: false,
    blending: THREE.AdditiveBlending,
  });
}

// place(source, material): a mesh of the template's source in bottle space;
// own(item): frees the item with the bottle.
export function createModelShell(template, place, own) {
  const glassMaterial = own(
    new THREE.MeshPhysicalMaterial({
      color: 0xffffff,
      roughness: 0.04,
      metalness: 0,
      transmission: 1,
      ior: 1.46,
      thickness: 0.05,
      transparent: true,
      side: THREE.DoubleSide,
      depthWrite: false,
    }),
  );
  const rim = own(rimMaterial());
  for (const m of template.glass) {
    const mesh = place(m, glassMaterial);
    mesh.name = 'GlassShell';
    mesh.renderOrder = 3;
    const halo = place(m, rim);
    halo.renderOrder = 4;
  }
  const ornaments = template.ornaments.map((m) => {
    const material = own([m.material].flat()[0].clone());
    const mesh = place(m, material);
    mesh.name = m.name || 'Ornament';
    mesh.userData.colour = material.color.clone();
    return mesh;
  });

  return {
    // fade: 0 the bottle as it is, 1 the locked silhouette.
    setFade(fade) {
      const k = 1 - fade;
      rim.uniforms.uFade.value = k;
      glassMaterial.color.set(0xffffff).lerp(new THREE.Color(LOCKED_COLOR), fade);
      glassMaterial.transmission = k;
      for (const mesh of ornaments) mesh.material.color.copy(mesh.userData.colour).lerp(new THREE.Color(LOCKED_COLOR), fade);
    },
  };
}
