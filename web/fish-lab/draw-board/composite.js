// The board canvas the user sees: the visible layers, the stroke in
// progress over the active layer, and the import frame on top, redrawn on
// the next animation frame after a change.
//
// createComposite(ctx, {importer}) answers {stroke, request(), draw(),
// beginStroke(erase), clearStroke(), shownPixel(x, y)}; stroke {canvas, g}
// is the canvas a stroke or shape in progress is drawn on, shown once
// beginStroke is called. importer.drawOverlay(g) draws the import on top.
function makeCanvas(doc, width, height) {
  const canvas = doc.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return { canvas, g: canvas.getContext('2d', { willReadFrequently: true }) };
}

export function createComposite(ctx, { importer }) {
  const board = ctx.el('canvas');
  const shown = board?.getContext('2d', { willReadFrequently: true }) ?? null;
  const stroke = makeCanvas(ctx.doc, ctx.W, ctx.H);
  const scratch = makeCanvas(ctx.doc, ctx.W, ctx.H);
  let showing = false;
  let erase = false;
  let queued = false;

  const draw = () => {
    queued = false;
    if (!shown) return;
    shown.clearRect(0, 0, ctx.W, ctx.H);
    for (const name of ['color', 'line']) {
      const layer = ctx.layers[name];
      if (!layer.visible) continue;
      if (!showing || name !== ctx.active) {
        shown.drawImage(layer.canvas, 0, 0);
        continue;
      }
      scratch.g.globalCompositeOperation = 'copy';
      scratch.g.globalAlpha = 1;
      scratch.g.drawImage(layer.canvas, 0, 0);
      scratch.g.globalCompositeOperation = erase ? 'destination-out' : 'source-over';
      scratch.g.globalAlpha = ctx.settings.opacity / 100;
      scratch.g.drawImage(stroke.canvas, 0, 0);
      scratch.g.globalCompositeOperation = 'source-over';
      scratch.g.globalAlpha = 1;
      shown.drawImage(scratch.canvas, 0, 0);
    }
    importer.drawOverlay(shown);
  };

  const request = () => {
    if (queued) return;
    queued = true;
    const frame = globalThis.requestAnimationFrame ?? ((run) => setTimeout(run, 16));
    frame(draw);
  };

  return Object.freeze({
    stroke: Object.freeze(stroke),
    request,
    draw,
    // The stroke canvas shows over the active layer, painting or erasing.
    beginStroke(erasing) {
      showing = true;
      erase = Boolean(erasing);
    },
    // The stroke canvas is cleared and hidden again after a commit or a cancel.
    clearStroke() {
      stroke.g.clearRect(0, 0, ctx.W, ctx.H);
      showing = false;
      erase = false;
      request();
    },
    shownPixel: (x, y) => (shown ? shown.getImageData(Math.floor(x), Math.floor(y), 1, 1).data : new Uint8ClampedArray(4)),
  });
}
