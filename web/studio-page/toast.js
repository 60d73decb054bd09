// The studio's passing message (raid outcomes, pool likes): plain text in
// one status line, gone after `ms` or when clicked. A new message replaces
// the one shown. A message given as write() is written again after a
// change of language; a text given as it is cannot be, so it goes.
export const STUDIO_TOAST_MS = 7500;

export function createStudioToast({ node, setTimer = setTimeout, clearTimer = clearTimeout }) {
  let timer = null;
  let write = null;

  function hide() {
    if (timer !== null) clearTimer(timer);
    timer = null;
    write = null;
    if (node) node.hidden = true;
  }

  // message: a text, or write() giving it in the page's language.
  function show(message, { ms = STUDIO_TOAST_MS } = {}) {
    if (!node) return;
    write = typeof message === 'function' ? message : null;
    node.textContent = String(write ? write() : message);
    node.hidden = false;
    if (timer !== null) clearTimer(timer);
    timer = setTimer(hide, ms);
  }

  function relocalize() {
    if (timer === null) return;
    if (write) node.textContent = String(write());
    else hide();
  }

  node?.addEventListener?.('click', hide);
  return Object.freeze({ show, hide, relocalize });
}
