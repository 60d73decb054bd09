// The drawing model: the ink grid of a drawing and what it costs, the ink
// map of exported art, the stored drawn works and the board's page-free
// helpers. Nothing here touches the page.
export {
  FISH_IMAGE_LIMIT,
  INK_HEIGHT,
  INK_WIDTH,
  M22_SAVE,
  M24_PLANT_SAVE,
  MAX_FISH,
  MAX_PLANTS,
  MAX_PNG_URL,
  PLANT_IMAGE_LIMIT,
} from './draw-model/limits.js';
export {
  compositeInkGrid,
  encodeInkMap,
  inkMeasurement,
  makeInkGrid,
  makeInkStats,
  measureInkGrid,
  packInkGrid,
  paintInkGrid,
  paintInkRegion,
  shiftInkSums,
  sumInkLayers,
  unpackInkGrid,
} from './draw-model/ink-grid.js';
export { isPngDataUrl, pngDataUrlSize } from './draw-model/data-url.js';
export { INVALID_FISH, INVALID_PLANT, readDrawState, readDrawWallet, readPlantState, validateDrawFish, validateDrawPlant } from './draw-model/records.js';
export { BAG_TOO_SMALL, FISH_LIMIT_REACHED, PLANT_LIMIT_REACHED, createDrawStore, createPlantStore } from './draw-model/stores.js';
export {
  BAD_IMPORT_SIZE,
  alphaBounds,
  computeImportFitRect,
  createDrawHistory,
  createStabilizer,
  floodFillComposite,
  floodFillRegion,
  isAllowedImageFile,
  midpoint,
  normalizedX,
  pressureProfile,
  quadraticPoint,
} from './draw-model/draw-helpers.js';
export { FISH_TEMPLATES, PLANT_TEMPLATES, STICKER_STAMPS, TEMPLATE_VIEW_BOX } from './draw-model/templates.js';
