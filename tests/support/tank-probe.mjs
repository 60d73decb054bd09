// Probes for the tests that run the tank page and the studio page together
// in one Chromium context.

// The renderer module the tank page imports, served in place of
// /aquarium.js: it notes when each drawn fish was first handed to the
// renderer (wall-clock milliseconds, comparable across pages) and every
// decor preview and layout, in window.tankProbe.
export const RENDERER_WRAPPER = `
import { buildAquarium as build } from '/aquarium.js?unwrapped';
export * from '/aquarium.js?unwrapped';
export function buildAquarium(...args) {
  const handle = build(...args);
  const shown = new Map();
  const setDrawFish = handle.setDrawFish;
  handle.setDrawFish = (fish, ...rest) => {
    for (const f of fish ?? []) if (!shown.has(f.id)) shown.set(f.id, { at: Date.now(), name: f.name });
    return setDrawFish(fish, ...rest);
  };
  // Every decor preview and layout the page hands the renderer.
  const previews = [];
  const layouts = [];
  const previewDecorDrag = handle.previewDecorDrag;
  handle.previewDecorDrag = (id, pose) => {
    previews.push([id, pose ?? null]);
    return previewDecorDrag(id, pose);
  };
  const setDecor = handle.setDecor;
  handle.setDecor = (items, puff) => {
    layouts.push(JSON.parse(JSON.stringify(items)));
    return setDecor(items, puff);
  };
  window.tankProbe = { handle, shown, previews, layouts };
  return handle;
}`;

// An init script for the studio page: notes when the drawn-fish record is
// written, in window.recordWrites.
export function noteRecordWrites(key) {
  const setItem = Storage.prototype.setItem;
  window.recordWrites = [];
  Storage.prototype.setItem = function (name, value) {
    setItem.call(this, name, value);
    if (name === key) window.recordWrites.push(Date.now());
  };
}
