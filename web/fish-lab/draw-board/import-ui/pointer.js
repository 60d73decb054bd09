// The board's pointer over a floating picture: a handle held and dragged
// moves, turns or scales the frame, the wheel scales it, and the cursor names
// the handle under the pointer. Each answers true when it took the event.
import { dragFrame, hitFrame, wheelFrame } from '../import-frame.js';

const CURSORS = Object.freeze({ move: 'move', rotate: 'grab', nw: 'nwse-resize', se: 'nwse-resize', ne: 'nesw-resize', sw: 'nesw-resize' });

export function createImportPointer(ctx, state, view) {
  return {
    pointerDown(pt, event) {
      const pending = state.pending();
      if (!pending) return false;
      if ((event?.button ?? 0) !== 0 || ctx.busy) return true;
      const kind = hitFrame(pending.frame, pt);
      state.setGrab(kind ? { kind, start: pending.frame, from: pt } : null);
      return true;
    },
    pointerMove(pt, event) {
      if (!state.pending()) return false;
      const grab = state.grab();
      if (grab) view.setFrame(dragFrame(grab.start, grab.kind, grab.from, pt, event?.shiftKey === true));
      const canvas = ctx.el('canvas');
      if (canvas) canvas.style.cursor = CURSORS[grab?.kind ?? hitFrame(state.pending().frame, pt)] ?? '';
      return true;
    },
    pointerUp() {
      if (!state.pending()) return false;
      state.setGrab(null);
      return true;
    },
    // wheel(event) or wheel(pt, event)
    wheel(first, second) {
      if (!state.pending()) return false;
      const event = second ?? first;
      event?.preventDefault?.();
      view.setFrame(wheelFrame(state.pending().frame, event?.deltaY));
      return true;
    },
  };
}
