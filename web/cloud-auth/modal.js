// The panel's one dialog. Every open and every close advances the serial,
// so a reply that belongs to an earlier dialog never writes into a later one.
import { button, element } from './dom.js';

export function createModal(doc, text) {
  const root = element(doc, 'div', 'modal', { role: 'dialog', 'aria-modal': 'true' });
  root.hidden = true;
  const card = element(doc, 'div', 'modal-card');
  const title = element(doc, 'h3', 'modal-title');
  const body = element(doc, 'div', 'modal-body');
  const hint = element(doc, 'p', 'hint modal-hint', { role: 'status' });
  const footer = element(doc, 'div', 'modal-footer');
  const close = button(doc, 'close', '', () => closeModal());
  footer.append(close);
  card.append(title, body, hint, footer);
  root.append(card);
  // Escape closes this dialog only, not the studio dialog around it.
  root.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape') return;
    event.preventDefault?.();
    event.stopPropagation?.();
    closeModal();
  });

  let serial = 0;
  let current = null; // {titleKey, hintKey, draw(), stop()}

  function drawHint() {
    const key = current?.hintKey ?? null;
    hint.textContent = key ? text(key) : '';
    hint.hidden = key === null;
  }

  function redraw() {
    if (!current) return;
    title.textContent = text(current.titleKey);
    close.textContent = text('close');
    current.draw?.();
    drawHint();
  }

  function closeModal() {
    serial += 1;
    const was = current;
    current = null;
    root.hidden = true;
    body.replaceChildren();
    was?.stop?.();
  }

  // Opens a dialog with its title; `content` gets {body, serial, setHint,
  // isOpen, close} and returns {draw, focus, stop} (each optional).
  function open(titleKey, content) {
    closeModal();
    serial += 1;
    const own = serial;
    const record = { titleKey, hintKey: null };
    current = record;
    const isOpen = () => own === serial;
    const setHint = (key) => {
      if (!isOpen()) return;
      record.hintKey = key;
      drawHint();
    };
    const closeOwn = () => {
      if (isOpen()) closeModal();
    };
    Object.assign(record, content({ body, serial: own, setHint, isOpen, close: closeOwn }) ?? {});
    root.hidden = false;
    redraw();
    record.focus?.();
    return own;
  }

  return Object.freeze({ root, open, close: closeModal, redraw, isOpen: () => current !== null, serial: () => serial });
}
