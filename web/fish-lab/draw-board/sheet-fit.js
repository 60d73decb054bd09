// The sheet's shown size: the zoom's share of the board's pixels, but never
// more than its box holds, so no scrollbar ever lies over the board and a
// stroke started on any part of it paints. A zoom the box cannot hold is
// not offered until the box grows.
export const ZOOMS = Object.freeze([100, 150, 200]);

// Room kept free around the sheet inside its box, in CSS pixels.
export const SHEET_PAD = 8;

// The largest scale of a W x H board that fits a box of this inner size.
export function fitScale(boxWidth, boxHeight, W, H, pad = SHEET_PAD) {
  const room = Math.min((boxWidth - 2 * pad) / W, (boxHeight - 2 * pad) / H);
  return Number.isFinite(room) ? Math.max(0, room) : 0;
}

// The sheet's size in whole CSS pixels at a zoom (percent) within `fit`,
// keeping the board's aspect ratio.
export function sheetSize(zoom, fit, W, H) {
  const scale = Math.min(zoom / 100, fit);
  const width = Math.max(1, Math.floor(W * scale));
  return { width, height: Math.max(1, Math.floor((width * H) / W)) };
}

// The zooms a box with this fit offers: 100 % always (shrunk to fit when
// the box is smaller than the board), the larger ones once they fit.
export function offeredZooms(fit) {
  return ZOOMS.filter((zoom) => zoom === 100 || zoom / 100 <= fit + 1e-9);
}

// Follows the sheet's box: `fit` is its current fit scale (Infinity until
// it is measured) and each change of the box's size calls `changed()`.
export function watchSheetBox(sheet, W, H, changed) {
  const box = sheet?.parentElement;
  const win = sheet?.ownerDocument?.defaultView ?? globalThis;
  let fit = Infinity;
  const measure = () => {
    if (!box) return false;
    const next = fitScale(box.clientWidth, box.clientHeight, W, H);
    if (next === fit || !(box.clientWidth > 0)) return false;
    fit = next;
    return true;
  };
  measure();
  if (box && typeof win.ResizeObserver === 'function') {
    new win.ResizeObserver(() => {
      if (measure()) changed();
    }).observe(box);
  }
  return {
    get fit() {
      return fit;
    },
  };
}
