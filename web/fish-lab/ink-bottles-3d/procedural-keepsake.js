// What an empty keepsake or a locked silhouette stands on: a plinth (gold,
// or dark when locked) and, for the keepsake, a glow and rising sparks.
import * as THREE from 'three';
import { plinthMaterial } from './materials.js';

const SPARKS = 48;
const PLINTH = Object.freeze({ height: 0.1, pad: 0.12 });

// extent: the profile's {width, height}; the rest as procedural-liquid.js's.
export function createProceduralKeepsake({ object, ink, extent, segments, dots, next, keep }) {
  const plinthRadius = extent.width / 2 + PLINTH.pad;
  const plinthGeometry = keep(
    'geometries',
    new THREE.CylinderGeometry(plinthRadius, plinthRadius * 1.08, PLINTH.height, Math.max(16, segments / 2)).translate(0, -PLINTH.height / 2, 0),
  );
  const goldPlinth = keep('materials', plinthMaterial(false));
  const darkPlinth = keep('materials', plinthMaterial(true));
  const plinth = new THREE.Mesh(plinthGeometry, goldPlinth);
  plinth.name = 'Plinth';
  object.add(plinth);

  const glowMaterial = keep(
    'materials',
    new THREE.MeshBasicMaterial({
      map: dots,
      color: new THREE.Color(ink.base),
      transparent: true,
      opacity: 0.45,
      depthWrite: false,
      blending: THREE.AdditiveBlending,
    }),
  );
  const glow = new THREE.Mesh(keep('geometries', new THREE.PlaneGeometry(plinthRadius * 3, plinthRadius * 3).rotateX(-Math.PI / 2)), glowMaterial);
  glow.name = 'KeepsakeGlow';
  glow.position.y = 0.002;
  object.add(glow);

  const sparkPositions = new Float32Array(SPARKS * 3);
  const sparkColors = new Float32Array(SPARKS * 3);
  const sparkSeeds = [];
  const base = new THREE.Color(ink.base);
  const sparkle = new THREE.Color(ink.sparkle);
  for (let k = 0; k < SPARKS; k++) {
    sparkSeeds.push({ angle: next() * Math.PI * 2, radius: plinthRadius * (0.4 + 0.6 * next()), phase: next(), speed: 0.12 + 0.1 * next() });
    const c = base.clone().lerp(sparkle, next());
    sparkColors.set([c.r, c.g, c.b], k * 3);
  }
  const sparkGeometry = keep('geometries', new THREE.BufferGeometry());
  sparkGeometry.setAttribute('position', new THREE.BufferAttribute(sparkPositions, 3));
  sparkGeometry.setAttribute('color', new THREE.BufferAttribute(sparkColors, 3));
  const sparks = new THREE.Points(
    sparkGeometry,
    keep(
      'materials',
      new THREE.PointsMaterial({ map: dots, size: 0.05, vertexColors: true, transparent: true, depthWrite: false, blending: THREE.AdditiveBlending }),
    ),
  );
  sparks.name = 'KeepsakeSparks';
  object.add(sparks);
  let time = 0;

  function moveSparks() {
    for (let k = 0; k < SPARKS; k++) {
      const s = sparkSeeds[k];
      const t = (s.phase + time * s.speed) % 1;
      sparkPositions.set([s.radius * Math.cos(s.angle + t), 0.05 + 1.3 * t, s.radius * Math.sin(s.angle + t)], k * 3);
    }
    sparkGeometry.attributes.position.needsUpdate = true;
  }
  moveSparks();

  return {
    show(keepsake, locked) {
      plinth.visible = keepsake || locked;
      plinth.material = locked ? darkPlinth : goldPlinth;
      glow.visible = keepsake;
      sparks.visible = keepsake;
    },
    update(dt) {
      time += dt;
      if (sparks.visible) moveSparks();
    },
  };
}
