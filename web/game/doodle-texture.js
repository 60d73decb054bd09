// Fish skins for the catalog fish: the doodle drawing rasterised, cropped
// to what it covers and fitted to a 512 × 360 canvas texture, turned to
// face the way the renderer's skins face.
import * as THREE from 'three';
import { FACING_RIGHT, renderFishSVG } from './gacha-ui.js';

const DRAW_W = 960;
const DRAW_H = 664;
const SKIN_W = 512;
const SKIN_H = 360;
const MARGIN = 4;
// Antialiasing fringe below this alpha does not count as drawn.
const MIN_ALPHA = 8;

function canvas(width, height) {
  const node = document.createElement('canvas');
  node.width = width;
  node.height = height;
  return node;
}

async function decodeSvg(markup) {
  let sized = markup.includes('xmlns="http://www.w3.org/2000/svg"') ? markup : markup.replace('<svg', '<svg xmlns="http://www.w3.org/2000/svg"');
  sized = sized.replace('<svg', `<svg width="${DRAW_W}" height="${DRAW_H}"`);
  const image = new Image();
  image.decoding = 'async';
  image.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(sized)}`;
  await image.decode();
  return image;
}

// The smallest box holding every pixel drawn, or null. Pixels are read
// four bytes at once; the alpha byte's place does not depend on the order.
function drawnBox(bytes, width, height) {
  const words = new Uint32Array(bytes.buffer, bytes.byteOffset, width * height);
  const alphaMask = new Uint8Array(new Uint32Array([0x01020304]).buffer)[0] === 0x04 ? 0xff000000 : 0x000000ff;
  const threshold = alphaMask === 0xff000000 ? MIN_ALPHA * 0x1000000 : MIN_ALPHA;
  const drawn = (i) => (words[i] & alphaMask) >>> 0 >= threshold;
  let left = width;
  let top = -1;
  let right = -1;
  let bottom = -1;
  for (let y = 0; y < height; y++) {
    const row = y * width;
    let first = -1;
    for (let x = 0; x < width; x++) {
      if (drawn(row + x)) {
        first = x;
        break;
      }
    }
    if (first < 0) continue;
    if (top < 0) top = y;
    bottom = y;
    if (first < left) left = first;
    for (let x = width - 1; x > right; x--) {
      if (drawn(row + x)) {
        right = x;
        break;
      }
    }
  }
  return top < 0 ? null : { x: left, y: top, width: right - left + 1, height: bottom - top + 1 };
}

export async function doodleTexture(species, variant) {
  const id = species?.id;
  const markup = renderFishSVG(species, variant, { texture: true });
  if (!markup) throw new Error(`Empty doodle: ${id}/${variant}`);
  const image = await decodeSvg(markup);
  const drawing = canvas(DRAW_W, DRAW_H);
  const scan = drawing.getContext('2d', { willReadFrequently: true });
  scan.drawImage(image, 0, 0, DRAW_W, DRAW_H);
  const box = drawnBox(scan.getImageData(0, 0, DRAW_W, DRAW_H).data, DRAW_W, DRAW_H);
  if (!box) throw new Error(`Empty doodle: ${id}/${variant}`);

  const scale = Math.min((SKIN_W - 2 * MARGIN) / box.width, (SKIN_H - 2 * MARGIN) / box.height);
  const width = box.width * scale;
  const height = box.height * scale;
  const x = (SKIN_W - width) / 2;
  const y = (SKIN_H - height) / 2;
  const skin = canvas(SKIN_W, SKIN_H);
  const paint = skin.getContext('2d');
  paint.imageSmoothingEnabled = true;
  paint.imageSmoothingQuality = 'high';
  if (!FACING_RIGHT.includes(species.silhouetteType)) {
    paint.translate(SKIN_W, 0);
    paint.scale(-1, 1);
  }
  paint.drawImage(drawing, box.x, box.y, box.width, box.height, x, y, width, height);

  const texture = new THREE.CanvasTexture(skin);
  texture.colorSpace = THREE.SRGBColorSpace;
  texture.anisotropy = 4;
  texture.name = `Doodle / ${id} / ${variant}`;
  texture.userData.uvBounds = [x / SKIN_W, y / SKIN_H, 1 - x / SKIN_W, 1 - y / SKIN_H];
  return texture;
}
