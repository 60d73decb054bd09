// The procedural bottle of every kind: a lathed glass, the liquid lathed
// inside it up to the level with its grains (procedural-liquid.js), the
// fittings and, for the empty keepsake or the locked silhouette, a plinth
// (procedural-keepsake.js). Builds three objects only; nothing here touches
// a renderer.
import * as THREE from 'three';
import { seededRandom } from '../../lib/math.js';
import { bottleSeed, shapeOf } from './kinds.js';
import { shownLevel } from './fill.js';
import { PROFILES, profileExtent, smoothOutline } from './profiles.js';
import { QUALITIES } from './quality.js';
import { dotTexture, fittingMaterial, glassMaterial, lockedMaterial } from './materials.js';
import { createProceduralKeepsake } from './procedural-keepsake.js';
import { createProceduralLiquid, toVectors } from './procedural-liquid.js';

function fittingGeometry(o, segments, next) {
  if (o.type === 'ring') return new THREE.TorusGeometry(o.r, o.h, 8, segments).rotateX(Math.PI / 2).translate(0, o.y, 0);
  if (o.type === 'band') return new THREE.CylinderGeometry(o.r, o.r, o.h, segments, 1, true).translate(0, o.y, 0);
  if (o.type === 'gem')
    return new THREE.OctahedronGeometry(o.r, 0)
      .scale(1, 1.4, 1)
      .rotateY(next() * Math.PI)
      .translate(0, o.y, 0);
  return new THREE.CylinderGeometry(o.r * o.taper, o.r, o.h, Math.max(12, segments / 2)).translate(0, o.y + o.h / 2, 0);
}

export function createProceduralBottle(ink, initialState, qualityName) {
  const quality = QUALITIES[qualityName];
  const profile = PROFILES[shapeOf(ink)];
  const segments = profile.facets || quality.segments;
  // One draw order from this generator: grains, fittings, then sparks.
  const next = seededRandom(bottleSeed(ink));
  const object = new THREE.Group();
  object.name = 'ProceduralBottle';
  const owned = { geometries: [], materials: [], textures: [] };
  const keep = (list, item) => (owned[list].push(item), item);

  const glass = new THREE.Mesh(
    keep('geometries', new THREE.LatheGeometry(toVectors(smoothOutline(profile.points)), segments)),
    keep('materials', glassMaterial(ink, qualityName)),
  );
  glass.name = 'Glass';
  glass.renderOrder = 3;
  object.add(glass);

  const dots = keep('textures', dotTexture());
  const liquid = createProceduralLiquid({ object, ink, profile, segments, quality, dots, next, keep });

  const fittings = profile.ornaments.map((o) => {
    const mesh = new THREE.Mesh(keep('geometries', fittingGeometry(o, segments, next)), keep('materials', fittingMaterial(o.material, ink, qualityName)));
    mesh.name = `Fitting_${o.type}`;
    mesh.userData.crystal = o.material === 'crystal';
    object.add(mesh);
    return mesh;
  });

  const extent = profileExtent(profile);
  const keepsakeView = createProceduralKeepsake({ object, ink, extent, segments, dots, next, keep });

  const locked = keep('materials', lockedMaterial());
  const originals = new Map();
  for (const mesh of [glass, ...fittings]) originals.set(mesh, mesh.material);

  let state = { ...initialState };

  function apply() {
    liquid.show(shownLevel(state));
    const keepsake = state.emptyKeepsake && !state.locked;
    keepsakeView.show(keepsake, state.locked);
    for (const [mesh, material] of originals) mesh.material = state.locked ? locked : material;
    for (const mesh of fittings) {
      if (!mesh.userData.crystal) continue;
      // An empty keepsake's crystal loses the ink's tint.
      const material = originals.get(mesh);
      material.color.set(keepsake ? 0xffffff : ink.sparkle);
      material.emissiveIntensity = keepsake ? 0 : 0.18;
    }
  }

  apply();

  return {
    object,
    bounds: { height: extent.height, width: extent.width, centreY: extent.height / 2 },
    setState(nextState) {
      state = { ...nextState };
      apply();
    },
    update(dt) {
      if (state.locked) return;
      liquid.update(dt);
      keepsakeView.update(dt);
    },
    dispose() {
      liquid.dispose();
      for (const list of Object.values(owned)) for (const item of list) item.dispose();
    },
  };
}
