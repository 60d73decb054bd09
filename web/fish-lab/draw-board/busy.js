// Whether a long step of the board runs (an import, a save, a vault call).
// It has one owner and one setter: every change goes through set(), which
// refreshes the controls, so every part reads the same state. A step that
// finds the board held is refused by its caller.
export function createBusy(refresh) {
  let held = false;
  return Object.freeze({
    get held() {
      return held;
    },
    set(on) {
      held = Boolean(on);
      refresh();
    },
  });
}
