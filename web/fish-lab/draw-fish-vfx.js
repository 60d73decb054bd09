// Drawn fish in the tank: their skins (the art, the ink index texture, ink
// statistics and effect anchors) and the ink effects they leave while they
// swim. The parts live in draw-fish-vfx/.
export { analyzeInkPixels } from './draw-fish-vfx/analyze.js';
export { getInkPaletteTexture } from './draw-fish-vfx/palette.js';
export { MAP_SIZE_ERROR, prepareDrawTexture } from './draw-fish-vfx/prepare.js';
export { createDrawTrails } from './draw-fish-vfx/trails.js';
