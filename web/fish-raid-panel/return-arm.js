// A trophy goes back on the second click: the first arms its button,
// which falls back to its return label when it is left alone for
// RETURN_ARM_MS. Each arming has its own token, so the lapse of an earlier
// one never disarms a later.
export const RETURN_ARM_MS = 7000;

let tokens = 0;

// → true when this press confirms the return, false when it armed the
// button. label() gives the text the button falls back to.
export function pressReturn(button, { confirmText, label, setTimer }) {
  if (button.dataset.armed) {
    delete button.dataset.armed;
    return true;
  }
  const token = String(++tokens);
  button.dataset.armed = token;
  button.textContent = confirmText;
  setTimer(() => {
    if (button.dataset.armed !== token || !button.isConnected) return;
    delete button.dataset.armed;
    button.textContent = label();
  }, RETURN_ARM_MS);
  return false;
}
