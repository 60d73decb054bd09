// A drawn fish's skin: its art as a texture, the ink index texture the fish
// shader reads, fresh ink statistics and the effect anchors. Images are
// decoded through image elements: the page's policy lets data URLs into
// images but not into fetch.
import * as THREE from 'three';
import { analyzeInkPixels } from './analyze.js';
import { LEGACY_ORDER, legacyMaskUrl, mergeLegacyMasks } from './legacy.js';
import { byteTexture, getInkPaletteTexture } from './palette.js';

export const MAP_SIZE_ERROR = 'InkIDMap dimensions must match fish.png';
export const UNDECODABLE_ERROR = 'The drawing could not be decoded as an image';
const MAX_ASPECT = 1.45;

const loader = new THREE.ImageLoader();

function decodeImage(url) {
  return new Promise((resolve, reject) => {
    if (typeof url !== 'string') return reject(new Error(UNDECODABLE_ERROR));
    loader.load(
      url,
      (image) => (image.naturalWidth > 0 && image.naturalHeight > 0 ? resolve(image) : reject(new Error(UNDECODABLE_ERROR))),
      undefined,
      () => reject(new Error(UNDECODABLE_ERROR)),
    );
  });
}

// The image's RGBA bytes drawn at width × height.
function pixelsOf(image, width, height) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  ctx.imageSmoothingEnabled = false;
  ctx.drawImage(image, 0, 0, width, height);
  return ctx.getImageData(0, 0, width, height).data;
}

// Data textures hold their first row at the bottom; the art's image rows run
// from the top, so the bytes are flipped to line up with it.
function flippedTexture(bytes, width, height, name) {
  const data = new Uint8Array(bytes.length);
  const row = width * 4;
  for (let y = 0; y < height; y++) data.set(bytes.subarray((height - 1 - y) * row, (height - y) * row), y * row);
  return byteTexture(data, width, height, name);
}

async function indexPixels(fish, art, width, height) {
  if (typeof fish.inkMap === 'string' && fish.inkMap) {
    const map = await decodeImage(fish.inkMap);
    if (map.naturalWidth !== width || map.naturalHeight !== height) throw new Error(MAP_SIZE_ERROR);
    return { index: pixelsOf(map, width, height), layers: null };
  }
  const present = LEGACY_ORDER.map((name) => ({ name, url: legacyMaskUrl(fish.fx, name) })).filter((m) => m.url);
  const images = await Promise.all(present.map((m) => decodeImage(m.url)));
  const masks = present.map((m, k) => ({ name: m.name, data: pixelsOf(images[k], width, height) }));
  return mergeLegacyMasks(art, masks, width, height);
}

// fish: a drawn-fish record. Resolves to the skin; fails with
// MAP_SIZE_ERROR or UNDECODABLE_ERROR.
export async function prepareDrawTexture(fish) {
  const image = await decodeImage(fish?.png);
  const width = image.naturalWidth;
  const height = image.naturalHeight;
  const art = pixelsOf(image, width, height);
  const { index, layers } = await indexPixels(fish, art, width, height);
  const { anchors, inkStats } = analyzeInkPixels(index, art, width, height, Array.isArray(fish.eyes) ? fish.eyes : [], 2);

  const name = String(fish.id ?? 'drawn-fish');
  const texture = new THREE.Texture(image);
  texture.name = name;
  texture.colorSpace = THREE.SRGBColorSpace;
  texture.anisotropy = 8;
  texture.minFilter = THREE.LinearMipmapLinearFilter;
  texture.magFilter = THREE.LinearFilter;
  texture.generateMipmaps = true;
  texture.needsUpdate = true;

  const inked = Object.keys(inkStats.byInk).length > 0;
  const inkIndexTex = inked ? flippedTexture(index, width, height, `${name}-ink`) : null;
  const localFX = layers ? { fx: flippedTexture(layers[0], width, height, `${name}-fx`), fx2: flippedTexture(layers[1], width, height, `${name}-fx2`) } : null;
  const inkPaletteTex = getInkPaletteTexture();
  Object.assign(texture, { inkIndexTex, inkPaletteTex, inkStats, anchors, localFX });

  return {
    texture,
    localFX,
    inkIndexTex,
    inkPaletteTex,
    anchors,
    inkStats,
    aspect: Math.min(MAX_ASPECT, height / width),
    // The palette is shared and stays.
    dispose() {
      texture.dispose();
      inkIndexTex?.dispose();
      localFX?.fx.dispose();
      localFX?.fx2.dispose();
    },
  };
}
