// The procedural bottle of every kind: a lathed glass, the liquid lathed
// inside it up to the level, its grains, the fittings and, for the empty
// keepsake or the locked silhouette, a plinth. Builds three objects only;
// nothing here touches a renderer.
import * as THREE from 'three';
import { random } from '../../art.js';
import { bottleSeed, shapeOf } from './kinds.js';
import { liquidSpan, shownLevel } from './fill.js';
import { PROFILES, liquidOutline, profileExtent, smoothOutline } from './profiles.js';
import { QUALITIES } from './quality.js';
import { dotTexture, fittingMaterial, glassMaterial, lockedMaterial, plinthMaterial } from './materials.js';
import { liquidMaterial } from './liquid-material.js';

const GRAINS = 160;
const SPARKS = 48;
const PLINTH = Object.freeze({ height: 0.1, pad: 0.12 });

const toVectors = (outline) => outline.map(([r, y]) => new THREE.Vector2(Math.max(0, r), y));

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

export function createProceduralBottle(ink, initialState, qualityName) {
  const quality = QUALITIES[qualityName];
  const profile = PROFILES[shapeOf(ink)];
  const segments = profile.facets || quality.segments;
  const next = random(bottleSeed(ink));
  const object = new THREE.Group();
  object.name = 'ProceduralBottle';
  const owned = { geometries: [], materials: [], textures: [] };
  const keep = (list, item) => (list.push(item), item);

  const glass = new THREE.Mesh(
    keep(owned.geometries, new THREE.LatheGeometry(toVectors(smoothOutline(profile.points)), segments)),
    keep(owned.materials, glassMaterial(ink, qualityName)),
  );
  glass.name = 'Glass';
  glass.renderOrder = 3;
  object.add(glass);

  const liquid = new THREE.Mesh(new THREE.BufferGeometry(), keep(owned.materials, liquidMaterial(ink)));
  liquid.name = 'Liquid';
  liquid.renderOrder = 1;
  object.add(liquid);

  const dots = keep(owned.textures, dotTexture());
  const grainMaterial = keep(
    owned.materials,
    new THREE.PointsMaterial({
      map: dots,
      color: new THREE.Color(ink.sparkle),
      size: 0.035,
      transparent: true,
      depthWrite: false,
      blending: THREE.AdditiveBlending,
    }),
  );
  const grains = new THREE.Points(keep(owned.geometries, grainGeometry(profile, Math.round(GRAINS * quality.particles), next)), grainMaterial);
  grains.name = 'LiquidGrains';
  grains.renderOrder = 2;
  object.add(grains);

  const fittings = profile.ornaments.map((o) => {
    const mesh = new THREE.Mesh(
      keep(owned.geometries, fittingGeometry(o, segments, next)),
      keep(owned.materials, fittingMaterial(o.material, ink, qualityName)),
    );
    mesh.name = `Fitting_${o.type}`;
    mesh.userData.crystal = o.material === 'crystal';
    object.add(mesh);
    return mesh;
  });

  const extent = profileExtent(profile);
  const plinthRadius = extent.width / 2 + PLINTH.pad;
  const plinthGeometry = keep(
    owned.geometries,
    new THREE.CylinderGeometry(plinthRadius, plinthRadius * 1.08, PLINTH.height, Math.max(16, segments / 2)).translate(0, -PLINTH.height / 2, 0),
  );
  const goldPlinth = keep(owned.materials, plinthMaterial(false));
  const darkPlinth = keep(owned.materials, plinthMaterial(true));
  const plinth = new THREE.Mesh(plinthGeometry, goldPlinth);
  plinth.name = 'Plinth';
  object.add(plinth);

  const glowMaterial = keep(
    owned.materials,
    new THREE.MeshBasicMaterial({
      map: dots,
      color: new THREE.Color(ink.base),
      transparent: true,
      opacity: 0.45,
      depthWrite: false,
      blending: THREE.AdditiveBlending,
    }),
  );
  const glow = new THREE.Mesh(keep(owned.geometries, new THREE.PlaneGeometry(plinthRadius * 3, plinthRadius * 3).rotateX(-Math.PI / 2)), glowMaterial);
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
  const sparkGeometry = keep(owned.geometries, new THREE.BufferGeometry());
  sparkGeometry.setAttribute('position', new THREE.BufferAttribute(sparkPositions, 3));
  sparkGeometry.setAttribute('color', new THREE.BufferAttribute(sparkColors, 3));
  const sparks = new THREE.Points(
    sparkGeometry,
    keep(
      owned.materials,
      new THREE.PointsMaterial({ map: dots, size: 0.05, vertexColors: true, transparent: true, depthWrite: false, blending: THREE.AdditiveBlending }),
    ),
  );
  sparks.name = 'KeepsakeSparks';
  object.add(sparks);

  const locked = keep(owned.materials, lockedMaterial());
  const originals = new Map();
  for (const mesh of [glass, ...fittings]) originals.set(mesh, mesh.material);

  let state = { ...initialState };
  let builtLevel = null;
  let time = 0;

  function rebuildLiquid(level) {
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

  function apply() {
    const level = shownLevel(state);
    const filled = level > 0;
    liquid.visible = filled;
    grains.visible = filled;
    if (filled) rebuildLiquid(level);
    const keepsake = state.emptyKeepsake && !state.locked;
    plinth.visible = keepsake || state.locked;
    plinth.material = state.locked ? darkPlinth : goldPlinth;
    glow.visible = keepsake;
    sparks.visible = keepsake;
    for (const [mesh, material] of originals) mesh.material = state.locked ? locked : material;
    for (const mesh of fittings) {
      if (!mesh.userData.crystal) continue;
      // An empty keepsake's crystal loses the ink's tint.
      const material = originals.get(mesh);
      material.color.set(keepsake ? 0xffffff : ink.sparkle);
      material.emissiveIntensity = keepsake ? 0 : 0.18;
    }
  }

  function moveSparks() {
    for (let k = 0; k < SPARKS; k++) {
      const s = sparkSeeds[k];
      const t = (s.phase + time * s.speed) % 1;
      sparkPositions.set([s.radius * Math.cos(s.angle + t), 0.05 + 1.3 * t, s.radius * Math.sin(s.angle + t)], k * 3);
    }
    sparkGeometry.attributes.position.needsUpdate = true;
  }

  apply();
  moveSparks();

  return {
    object,
    bounds: { height: extent.height, width: extent.width, centreY: extent.height / 2 },
    setState(next) {
      state = { ...next };
      apply();
    },
    update(dt) {
      if (state.locked) return;
      time += dt;
      liquid.material.uniforms.uTime.value = time;
      if (sparks.visible) moveSparks();
    },
    dispose() {
      liquid.geometry.dispose();
      for (const list of Object.values(owned)) for (const item of list) item.dispose();
    },
  };
}
