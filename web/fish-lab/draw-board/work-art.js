// The board's pixels in and out of a work: exporting the visible layers as
// the art and its ink map, and loading saved art into the colour layer.
import { alphaBounds, encodeInkMap, makeInkStats } from '../draw-model.js';
import { hasInk, roundedAspect, shrinkToTarget, startScale } from './work-export.js';
import { gridFromArt, placeArt } from './work-load.js';

function canvasOf(doc, width, height) {
  const canvas = doc.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

// The grid cells that pixels of box fall in, at cellW x cellH pixels a cell.
function cellsUnder(box, cellW, cellH) {
  const x = Math.floor(box.x / cellW);
  const y = Math.floor(box.y / cellH);
  return { x, y, w: Math.floor((box.x + box.w - 1) / cellW) - x + 1, h: Math.floor((box.y + box.h - 1) / cellH) - y + 1 };
}

const pixelsOf = (canvas) => canvas.getContext('2d', { willReadFrequently: true }).getImageData(0, 0, canvas.width, canvas.height).data;

// The visible layers merged, cut to their drawing, mirrored for a
// left-facing fish and shrunk to the stored sizes; null when there is no
// drawing to save. `visible` is the measurement of the visible layers when
// the caller has just taken it.
export function exportArt(ctx, visible = ctx.remeasure().exported) {
  const { W, H, doc, layers, mode } = ctx;
  const merged = canvasOf(doc, W, H);
  const mg = merged.getContext('2d', { willReadFrequently: true });
  for (const layer of [layers.color, layers.line]) if (layer.visible) mg.drawImage(layer.canvas, 0, 0);
  const box = alphaBounds(mg.getImageData(0, 0, W, H).data, W, H, { drawing: true });
  if (!box) return null;
  const mirror = mode === 'fish' && ctx.settings.head === 'left';
  const inked = hasInk(visible.byInk);
  let out = null;
  const render = (w, h) => {
    out = canvasOf(doc, w, h);
    const g = out.getContext('2d', { willReadFrequently: true });
    g.imageSmoothingEnabled = true;
    g.imageSmoothingQuality = 'high';
    if (mirror) {
      g.translate(w, 0);
      g.scale(-1, 1);
    }
    g.drawImage(merged, box.x, box.y, box.w, box.h, 0, 0, w, h);
    return out.toDataURL('image/png');
  };
  // The map samples only the cells under the art's box.
  const { width: gw, height: gh } = ctx.layers.line.grid;
  const grid = ctx.combinedGrid(true, cellsUnder(box, W / gw, H / gh));
  const encodeMap = (w, h) => {
    const rgba = encodeInkMap(grid, box, w, h, W / grid.width, H / grid.height, mirror, pixelsOf(out));
    const map = canvasOf(doc, w, h);
    map.getContext('2d').putImageData(new ImageData(rgba, w, h), 0, 0);
    return map.toDataURL('image/png');
  };
  const sized = shrinkToTarget({ box, scale: startScale(mode, box), inked, render, encodeMap });
  return {
    png: sized.png,
    inkMap: sized.inkMap,
    inkStats: makeInkStats(visible.totalPixels, visible.byInk),
    aspect: roundedAspect(sized.width, sized.height),
    width: sized.width,
    height: sized.height,
    box,
    mirror,
  };
}

export function decodeImage(url, doc) {
  return new Promise((resolve, reject) => {
    const image = new (doc.defaultView?.Image ?? globalThis.Image)();
    image.onload = () => (image.naturalWidth > 0 && image.naturalHeight > 0 ? resolve(image) : reject(new TypeError('empty image')));
    image.onerror = () => reject(new TypeError('undecodable image'));
    image.src = url;
  });
}

function pixelsAt(doc, image, width, height) {
  const canvas = canvasOf(doc, width, height);
  const g = canvas.getContext('2d', { willReadFrequently: true });
  g.drawImage(image, 0, 0, width, height);
  return g.getImageData(0, 0, width, height).data;
}

// Decodes a work's art, ink map and older masks; rejects when one of them
// does not decode. Nothing on the board changes yet.
export async function readWorkArt(doc, work) {
  const art = await decodeImage(work.png, doc);
  const width = art.naturalWidth;
  const height = art.naturalHeight;
  let inkMap = null;
  const masks = [];
  if (typeof work.inkMap === 'string' && work.inkMap) {
    inkMap = pixelsAt(doc, await decodeImage(work.inkMap, doc), width, height);
  } else {
    for (const [id, url] of Object.entries(work.fx ?? {})) masks.push({ id, data: pixelsAt(doc, await decodeImage(url, doc), width, height) });
  }
  return { art, width, height, inkMap, masks };
}

// Puts decoded art into the (cleared) colour layer and rebuilds its grid;
// answers where the art went.
export function placeWorkArt(ctx, decoded) {
  const { W, H, layers } = ctx;
  const place = placeArt(decoded.width, decoded.height, W, H);
  const layer = layers.color;
  layer.g.drawImage(decoded.art, place.x, place.y, place.w, place.h);
  const pixels = layer.g.getImageData(0, 0, W, H).data;
  gridFromArt(layer.grid, pixels, W, place, decoded, decoded.inkMap, decoded.masks);
  return place;
}
