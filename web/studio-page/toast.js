// The studio's passing message (raid outcomes, pool likes): plain text in
// one status line, gone after `ms` or when clicked. A new message replaces
// the one shown.
export const STUDIO_TOAST_MS = 7500;

export function createStudioToast({ node, setTimer = setTimeout, clearTimer = clearTimeout }) {
  let timer = null;

  function hide() {
    if (timer !== null) clearTimer(timer);
    timer = null;
    if (node) node.hidden = true;
  }

  function show(message, { ms = STUDIO_TOAST_MS } = {}) {
    if (!node) return;
    node.textContent = String(message);
    node.hidden = false;
    if (timer !== null) clearTimer(timer);
    timer = setTimer(hide, ms);
  }

  node?.addEventListener?.('click', hide);
  return Object.freeze({ show, hide });
}
