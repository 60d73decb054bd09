// The picture sent with a fish: the drawing centred on a transparent
// 512 x 320 canvas with 12 pixels free on every side, enlarged or shrunk to
// fit, in whole pixels, as a PNG data URL.
export const POOL_IMAGE_W = 512;
export const POOL_IMAGE_H = 320;
const MARGIN = 12;

// Where a width x height drawing lands on the canvas, or null for a size
// that is not a positive finite number.
export function poolImageRect(width, height) {
  if (!(Number.isFinite(width) && width > 0 && Number.isFinite(height) && height > 0)) return null;
  const scale = Math.min((POOL_IMAGE_W - 2 * MARGIN) / width, (POOL_IMAGE_H - 2 * MARGIN) / height);
  const w = Math.max(1, Math.round(width * scale));
  const h = Math.max(1, Math.round(height * scale));
  return { x: Math.round((POOL_IMAGE_W - w) / 2), y: Math.round((POOL_IMAGE_H - h) / 2), w, h };
}

// The drawing's PNG as a decoded picture.
export async function decodePicture(png, doc = globalThis.document) {
  const img = doc.createElement('img');
  img.src = png;
  await img.decode();
  return img;
}

// Rejects when the art is not a picture data URL, cannot be decoded or
// drawn, or the canvas gives no PNG.
export async function renderPoolImage(png, { doc = globalThis.document, decode = (url) => decodePicture(url, doc) } = {}) {
  if (typeof png !== 'string' || !png.startsWith('data:image/')) throw new Error('image');
  const picture = await decode(png);
  const rect = poolImageRect(picture.naturalWidth ?? picture.width, picture.naturalHeight ?? picture.height);
  if (!rect) throw new Error('image');
  const canvas = doc.createElement('canvas');
  canvas.width = POOL_IMAGE_W;
  canvas.height = POOL_IMAGE_H;
  const g = canvas.getContext('2d');
  if (!g) throw new Error('image');
  g.imageSmoothingEnabled = true;
  g.imageSmoothingQuality = 'high';
  g.drawImage(picture, rect.x, rect.y, rect.w, rect.h);
  const url = canvas.toDataURL('image/png');
  if (typeof url !== 'string' || !url.startsWith('data:image/png')) throw new Error('image');
  return url;
}
