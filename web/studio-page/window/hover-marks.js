// The title bar's window buttons light up under the pointer through a class
// instead of :hover: the web view keeps :hover on the element the pointer
// was over when the window hid, so the close button stayed red when the
// studio came back. The mark goes when the pointer leaves, when the page is
// hidden, and when a button sends the window away.
export const HOVER_CLASS = 'is-hovered';

export function markHover(doc, buttons) {
  const shown = buttons.filter(Boolean);
  const clear = () => {
    for (const button of shown) button.classList.remove(HOVER_CLASS);
  };
  for (const button of shown) {
    button.addEventListener('pointerenter', () => button.classList.add(HOVER_CLASS));
    button.addEventListener('pointerleave', () => button.classList.remove(HOVER_CLASS));
    button.addEventListener('click', clear);
  }
  doc.addEventListener('visibilitychange', clear);
  doc.defaultView?.addEventListener('blur', clear);
  return clear;
}
