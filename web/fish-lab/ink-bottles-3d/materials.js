// The materials of a bottle's parts. Every bottle makes its own, so a view
// can free all it made without touching another's.
import * as THREE from 'three';
import { softDotTexture } from '../particle-parts.js';

const METALS = Object.freeze({
  gold: { color: 0xd9a94a, metalness: 1, roughness: 0.28 },
  silver: { color: 0xd6dde6, metalness: 1, roughness: 0.24 },
  pewter: { color: 0x8c949c, metalness: 0.85, roughness: 0.42 },
  cork: { color: 0x9a7048, metalness: 0, roughness: 0.86 },
  rubber: { color: 0x2a2d33, metalness: 0, roughness: 0.62 },
});

export const LOCKED_COLOR = 0x1d2530;

// Hero glass and crystal get a clear coat; thumbnails, too small to show
// it, take the plain standard shader, which is far cheaper to build.
const coated = (quality, params, coat) =>
  quality === 'thumb' ? new THREE.MeshStandardMaterial(params) : new THREE.MeshPhysicalMaterial({ ...params, ...coat });

export function fittingMaterial(name, ink, quality) {
  if (name === 'crystal') {
    return coated(
      quality,
      {
        color: new THREE.Color(ink.sparkle),
        roughness: 0.06,
        metalness: 0,
        transparent: true,
        opacity: 0.82,
        emissive: new THREE.Color(ink.base),
        emissiveIntensity: 0.18,
      },
      { clearcoat: 1 },
    );
  }
  return new THREE.MeshStandardMaterial(METALS[name] ?? METALS.pewter);
}

export function glassMaterial(ink, quality) {
  return coated(
    quality,
    {
      color: new THREE.Color(ink.sparkle).lerp(new THREE.Color(0xffffff), 0.7),
      roughness: 0.05,
      metalness: 0,
      transparent: true,
      opacity: 0.26,
      side: THREE.DoubleSide,
      depthWrite: false,
    },
    { clearcoat: 1, clearcoatRoughness: 0.04 },
  );
}

// One dark blue-grey for every part of a locked bottle.
export function lockedMaterial() {
  return new THREE.MeshStandardMaterial({ color: LOCKED_COLOR, metalness: 0.2, roughness: 0.7 });
}

export function plinthMaterial(locked) {
  return locked
    ? new THREE.MeshStandardMaterial({ color: 0x141a22, roughness: 0.8 })
    : new THREE.MeshStandardMaterial({ color: 0xd8a845, metalness: 1, roughness: 0.3, emissive: 0x4a3210, emissiveIntensity: 0.35 });
}

// Soft round dots for sparks and grains.
export const dotTexture = () => softDotTexture(30);
