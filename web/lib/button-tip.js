// A tooltip the page draws itself under a button whose label a click
// changes, in place of the web view's own: the web view keeps a shown
// tooltip until the pointer moves, so after the click it would go on naming
// what the button did before. This one hides on a click, on leaving the button and
// whenever its text changes, and is shown again only after the pointer
// comes back.
const SHOW_DELAY_MS = 600;

export function createButtonTip(doc, button, id) {
  const tip = doc.createElement('div');
  tip.id = id;
  tip.className = 'button-tip';
  tip.setAttribute('role', 'tooltip');
  tip.hidden = true;
  doc.body.append(tip);
  button.setAttribute('aria-describedby', id);
  let timer = null;
  // After a click the tip waits for the pointer to leave and come back.
  let spent = false;

  function hide() {
    clearTimeout(timer);
    timer = null;
    tip.hidden = true;
  }
  function show() {
    timer = null;
    if (spent || button.hidden || tip.textContent === '') return;
    const box = button.getBoundingClientRect();
    tip.hidden = false;
    const width = tip.offsetWidth;
    const left = Math.max(4, Math.min(box.left + box.width / 2 - width / 2, doc.documentElement.clientWidth - width - 4));
    tip.style.left = `${Math.round(left)}px`;
    tip.style.top = `${Math.round(box.bottom + 6)}px`;
  }
  function arm() {
    if (spent || timer !== null || !tip.hidden) return;
    timer = setTimeout(show, SHOW_DELAY_MS);
  }

  button.addEventListener('pointerenter', arm);
  button.addEventListener('pointermove', arm);
  button.addEventListener('pointerleave', () => {
    spent = false;
    hide();
  });
  for (const type of ['pointerdown', 'click', 'blur']) {
    button.addEventListener(type, () => {
      spent = true;
      hide();
    });
  }

  return Object.freeze({
    // The tip's text; a new one hides what was shown.
    setText(text) {
      const next = String(text ?? '');
      if (next === tip.textContent) return;
      hide();
      tip.textContent = next;
      button.setAttribute('aria-label', next);
    },
    element: tip,
  });
}
