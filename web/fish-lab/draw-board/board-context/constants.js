// The board's fixed sizes and the tool settings a new drawing starts with.
export const BOARD_W = 960;
export const BOARD_H = 640;
export const HISTORY_LIMIT = 32;
export const MAX_EYES = 32;

export const DEFAULT_SETTINGS = Object.freeze({
  tool: 'brush',
  texture: 'round',
  stabilizer: 'soft',
  size: 10,
  opacity: 100,
  solid: false,
  template: '',
  body: 'small',
  head: 'right',
  sway: true,
  name: '',
  pigment: 'free_cyan',
  selectedInk: null,
});
