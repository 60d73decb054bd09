// Drawing-buffer and render-target sizes. Pure.

export const MAX_BUFFER_PIXELS = 2_500_000;
// While the tank starts, its first picture is drawn with fewer pixels: in
// software GL a frame costs about its pixel count, and the first picture is
// up only until everything has come in.
export const START_BUFFER_PIXELS = 600_000;
export const REFRACTION_FRACTION = 0.55;
export const MIRROR_FRACTION = 0.38;

// Keeps the drawing buffer at about `maxPixels` (2.5 megapixels) at most
// and the pixel ratio at most 2.
export function pixelRatioFor(devicePixelRatio, width, height, maxPixels = MAX_BUFFER_PIXELS) {
  const dpr = Number.isFinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1;
  return Math.min(dpr, 2, Math.sqrt(maxPixels / (width * height)));
}

const part = (n, f) => Math.max(1, Math.floor(n * f));

// Sizes of every target for a host of width × height CSS pixels.
export function renderSizes(width, height, pixelRatio, { composer, immersive }) {
  const bufferWidth = Math.floor(width * pixelRatio);
  const bufferHeight = Math.floor(height * pixelRatio);
  return Object.freeze({
    bufferWidth,
    bufferHeight,
    composer: composer ? Object.freeze({ width, height, pixelRatio }) : Object.freeze({ width: 1, height: 1, pixelRatio: 1 }),
    refraction: Object.freeze({ width: part(bufferWidth, REFRACTION_FRACTION), height: part(bufferHeight, REFRACTION_FRACTION) }),
    mirror: immersive
      ? Object.freeze({ width: 1, height: 1 })
      : Object.freeze({ width: part(bufferWidth, MIRROR_FRACTION), height: part(bufferHeight, MIRROR_FRACTION) }),
  });
}
