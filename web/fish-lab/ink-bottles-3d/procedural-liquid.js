// The liquid of a procedural bottle: the ink lathed inside the glass up to
// the shown level, rebuilt only when the level changes, and the grains
// floating in it.
import * as THREE from 'three';
import { liquidSpan } from './fill.js';
import { liquidOutline, smoothOutline } from './profiles.js';
import { liquidMaterial } from './liquid-material.js';

const GRAINS = 160;

export const toVectors = (outline) => outline.map(([r, y]) => new THREE.Vector2(Math.max(0, r), y));

// Points spread through a unit-height column of the liquid, so scaling
// the object by the level keeps them inside.
function grainGeometry(profile, count, next) {
  const positions = new Float32Array(count * 3);
  const base = profile.base + 0.04;
  const span = profile.fillTop - base;
  const smooth = smoothOutline(profile.points);
  for (let k = 0; k < count; k++) {
    const t = next();
    const y = base + span * t;
    let r = 0;
    for (const [pr, py] of smooth) if (py <= y) r = pr;
    const radius = 0.75 * r * Math.sqrt(next());
    const angle = next() * Math.PI * 2;
    positions.set([radius * Math.cos(angle), t, radius * Math.sin(angle)], k * 3);
  }
  return new THREE.BufferGeometry().setAttribute('position', new THREE.BufferAttribute(positions, 3));
}

// object: the bottle's group; dots: the grains' texture; next: the bottle's
// generator; keep(list, item) frees the item with the bottle.
export function createProceduralLiquid({ object, ink, profile, segments, quality, dots, next, keep }) {
  const liquid = new THREE.Mesh(new THREE.BufferGeometry(), keep('materials', liquidMaterial(ink)));
  liquid.name = 'Liquid';
  liquid.renderOrder = 1;
  object.add(liquid);

  const grainMaterial = keep(
    'materials',
    new THREE.PointsMaterial({
      map: dots,
      color: new THREE.Color(ink.sparkle),
      size: 0.035,
      transparent: true,
      depthWrite: false,
      blending: THREE.AdditiveBlending,
    }),
  );
  const grains = new THREE.Points(keep('geometries', grainGeometry(profile, Math.round(GRAINS * quality.particles), next)), grainMaterial);
  grains.name = 'LiquidGrains';
  grains.renderOrder = 2;
  object.add(grains);

  let builtLevel = null;
  let time = 0;

  function rebuild(level) {
    if (level === builtLevel) return;
    builtLevel = level;
    const y0 = profile.base;
    const { floor, surface } = liquidSpan(y0, profile.fillTop, level);
    liquid.geometry.dispose();
    liquid.geometry = new THREE.LatheGeometry(toVectors(liquidOutline(profile.points, floor, surface)), segments);
    liquid.material.uniforms.uSurface.value = surface;
    grains.scale.y = Math.max(0.02, level) * (surface - floor);
    grains.position.y = floor;
  }

  return {
    // level: the shown fill; an empty bottle hides its liquid.
    show(level) {
      const filled = level > 0;
      liquid.visible = filled;
      grains.visible = filled;
      if (filled) rebuild(level);
    },
    update(dt) {
      time += dt;
      liquid.material.uniforms.uTime.value = time;
    },
    dispose: () => liquid.geometry.dispose(),
  };
}
