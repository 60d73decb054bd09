// The ink palette the fish shader looks inks up in: one column per catalog
// index, built once and shared by every drawn fish.
import * as THREE from 'three';
import { INK_CATALOG } from '../ink-catalog.js';
import { INK_STYLE } from '../fx-config.js';

export const PALETTE_WIDTH = 256;
export const PALETTE_HEIGHT = 4;

function hexBytes(hex) {
  const n = Number.parseInt(String(hex).slice(1), 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

// Row 0 base colour, row 1 sparkle colour, row 2 (tier, style code), row 3
// unused; sRGB bytes as the catalog writes them.
export function inkPaletteBytes() {
  const data = new Uint8Array(PALETTE_WIDTH * PALETTE_HEIGHT * 4);
  for (const ink of INK_CATALOG.inks) {
    const col = ink.index;
    if (!(col > 0 && col < PALETTE_WIDTH)) continue;
    const rows = [
      [...hexBytes(ink.base), 255],
      [...hexBytes(ink.sparkle), 255],
      [ink.tier, INK_STYLE[ink.style] ?? 0, 0, 255],
    ];
    rows.forEach((texel, row) => data.set(texel, (row * PALETTE_WIDTH + col) * 4));
  }
  return data;
}

let shared = null;

export function getInkPaletteTexture() {
  if (shared) return shared;
  shared = byteTexture(inkPaletteBytes(), PALETTE_WIDTH, PALETTE_HEIGHT, 'ink-palette');
  return shared;
}

// RGBA bytes read as they are: no colour conversion, no filtering between
// texels, no mipmaps.
export function byteTexture(data, width, height, name) {
  const tex = new THREE.DataTexture(data, width, height, THREE.RGBAFormat, THREE.UnsignedByteType);
  tex.name = name;
  tex.colorSpace = THREE.NoColorSpace;
  tex.magFilter = THREE.NearestFilter;
  tex.minFilter = THREE.NearestFilter;
  tex.generateMipmaps = false;
  tex.flipY = false;
  tex.needsUpdate = true;
  return tex;
}
