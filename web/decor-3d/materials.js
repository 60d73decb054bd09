// Materials of the decor: the lit procedural materials by key, the copies
// made of a scanned model's materials, and the water patch every one of
// them gets (caustics, absorption, sway).
import * as THREE from 'three';
import { receiver } from '../shaders.js';

// key → { map rule, base colour 0..255, roughness, metalness, emissive, glass }.
export const MATERIAL_KEYS = Object.freeze({
  rock: { kind: 'rock' },
  'rock-dark': { kind: 'rock', roughness: 0.96 },
  bark: { kind: 'wood' },
  moss: { kind: 'moss', base: [58, 98, 40] },
  blade: { kind: 'leaf', base: [70, 138, 64] },
  'leaf-olive': { kind: 'leaf', base: [118, 128, 52] },
  'leaf-red': { kind: 'leaf', base: [176, 52, 44] },
  'leaf-blush': { kind: 'leaf', base: [214, 112, 108] },
  stem: { kind: 'leaf', base: [96, 120, 58] },
  'pebble-0': { kind: 'polish', base: [150, 142, 128] },
  'pebble-1': { kind: 'polish', base: [104, 100, 96] },
  'pebble-2': { kind: 'polish', base: [176, 160, 134] },
  'pebble-3': { kind: 'polish', base: [86, 92, 88] },
  'coral-amber': { kind: 'polish', base: [222, 150, 84] },
  'coral-pink': { kind: 'polish', base: [236, 190, 184] },
  'lantern-stone': { kind: 'rock', roughness: 0.98 },
  window: { kind: 'light', base: [255, 196, 120], emissive: 0xffa93a, emissiveIntensity: 1.4 },
  crystal: { kind: 'light', base: [132, 118, 236], emissive: 0x6f5cff, emissiveIntensity: 0.9, roughness: 0.3 },
  shell: { kind: 'polish', base: [206, 188, 172] },
  pearl: { kind: 'jade', base: [255, 242, 214], emissive: 0xffcf6e, emissiveIntensity: 1.25 },
  jade: { kind: 'jade', base: [232, 240, 228], roughness: 0.5 },
  gold: { kind: 'polish', base: [212, 168, 78], metalness: 0.75, roughness: 0.45 },
  ceramic: { kind: 'light', base: [232, 232, 226] },
  glass: { glass: true },
});

// Every material the scene made, for the night easing and disposal.
export function createMaterials(U, maps) {
  const shared = new Map();
  const emissive = [];
  const owned = new Set();
  const scannedCopies = new Map();

  function scanned(source, { lantern, sway }) {
    const material = source.clone();
    material.name = source.name ?? '';
    const glass = lantern && /glass/i.test(material.name);
    if (glass) {
      Object.assign(material, { transparent: true, opacity: 0.36, roughness: 0.14, envMapIntensity: 1.28, depthWrite: false, metalness: 0 });
    } else if (lantern) {
      Object.assign(material, { transparent: false, opacity: 1, metalness: 0.49, roughness: 0.53, envMapIntensity: 1.14 });
      material.color.multiplyScalar(1.21);
    } else {
      material.roughness = Math.min(0.83, Math.max(0.24, material.roughness * (sway ? 0.69 : 0.81)));
      material.envMapIntensity = 1.14;
    }
    owned.add(material);
    return receiver(material, U, { prop: true, foliage: Boolean(sway && sway.strength >= 0.03), sway });
  }

  function build(key, { sway = null, foliage = false, side = THREE.FrontSide } = {}) {
    const spec = MATERIAL_KEYS[key] ?? MATERIAL_KEYS.rock;
    let material;
    if (spec.glass) {
      material = new THREE.MeshStandardMaterial({
        color: 0xe6f6ff,
        roughness: 0.08,
        metalness: 0,
        transparent: true,
        opacity: 0.32,
        depthWrite: false,
        envMapIntensity: 1.3,
        side: THREE.DoubleSide,
      });
    } else {
      const set = maps.get(key, spec.kind, spec.base);
      material = new THREE.MeshStandardMaterial({
        map: set.map,
        normalMap: set.normalMap,
        roughnessMap: set.roughnessMap,
        roughness: 0.92 * (spec.roughness ?? 0.92),
        metalness: spec.metalness ?? 0,
        envMapIntensity: 1.12,
        normalScale: new THREE.Vector2(0.65, 0.65),
        side,
      });
      if (spec.emissive !== undefined) {
        material.emissive = new THREE.Color(spec.emissive);
        material.emissiveIntensity = spec.emissiveIntensity ?? 1;
        emissive.push({ material, base: material.emissiveIntensity, key });
      }
    }
    owned.add(material);
    return receiver(material, U, { prop: true, foliage, sway });
  }

  return {
    // A lit material of a key, shared by every use with the same options
    // (a sway range is part of them).
    get(key, options = {}) {
      const sway = options.sway ? JSON.stringify(options.sway) : '';
      const id = `${key}|${options.foliage ? 1 : 0}|${options.side ?? THREE.FrontSide}|${sway}`;
      if (!shared.has(id)) shared.set(id, build(key, options));
      return shared.get(id);
    },
    // A scanned model's material copied with the tank's rules: once per
    // source material, and per geometry when it sways (each sway range is
    // the geometry's own).
    scannedFor(source, { lantern = false, sway = null, geometry = null } = {}) {
      const id = `${source.uuid}|${lantern ? 1 : 0}|${sway && geometry ? geometry.uuid : ''}`;
      if (!scannedCopies.has(id)) scannedCopies.set(id, scanned(source, { lantern, sway }));
      return scannedCopies.get(id);
    },
    own(material) {
      owned.add(material);
      return material;
    },
    emissive,
    dispose() {
      for (const m of owned) m.dispose();
      owned.clear();
      shared.clear();
      scannedCopies.clear();
      emissive.length = 0;
    },
  };
}
