// The importer's state: the floating picture (its source canvas and the
// frame placing it on the board) and the handle a pointer holds, if any.
// Only this part writes them; the others read and ask.
export function createImportState() {
  let pending = null;
  let grab = null;
  return {
    // { source, frame } while a picture floats over the board, else null.
    pending: () => pending,
    start(source, frame) {
      pending = { source, frame };
    },
    setFrame(frame) {
      pending.frame = frame;
    },
    // { kind, start, from } while a frame handle is held, else null.
    grab: () => grab,
    setGrab(next) {
      grab = next;
    },
    clear() {
      pending = null;
      grab = null;
    },
  };
}
