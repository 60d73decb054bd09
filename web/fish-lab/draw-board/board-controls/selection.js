// Choosing the tool and the free colour, from a button or from the board.
import { FREE_PALETTE } from '../../ink-catalog.js';

export function createSelection(ctx) {
  const setTool = (tool) => {
    ctx.settings.tool = tool;
    ctx.refresh();
  };
  const selectPigment = (id) => {
    if (!FREE_PALETTE.some((colour) => colour.id === id)) return false;
    ctx.settings.pigment = id;
    ctx.settings.selectedInk = null;
    ctx.options.onInkChange?.();
    ctx.refresh();
    return true;
  };
  return Object.freeze({ setTool, selectPigment });
}
