// The importer's controls on the page: the import button and its file input,
// files dropped onto the sheet, the transform bar's slider and buttons, Enter
// and Escape, and the controls standing still while the board is busy.
import { isTextEntry } from '../../../lib/text-entry.js';
import { flipFrame, frameAtPercent, turnFrame } from '../import-frame.js';

const CONTROLS = ['tf-scale', 'tf-flip', 'tf-rot', 'tf-cutout', 'tf-apply', 'tf-cancel', 'import'];

// els: { bar, slider, sheet, fileInput }, any of them possibly missing.
export function wireImportControls(ctx, state, view, session, { bar, slider, sheet, fileInput }) {
  const { doc } = ctx;
  const on = (node, type, handler) => node?.addEventListener(type, handler);
  on(ctx.el('import'), 'click', () => {
    if (!ctx.busy && fileInput) fileInput.click();
  });
  on(fileInput, 'change', () => {
    const file = fileInput.files?.[0];
    fileInput.value = '';
    if (file) session.importFile(file);
  });
  const carriesFiles = (event) => [...(event.dataTransfer?.types ?? [])].includes('Files');
  on(sheet, 'dragover', (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    sheet.classList.add('is-dropping');
  });
  on(sheet, 'dragleave', () => sheet.classList.remove('is-dropping'));
  on(sheet, 'drop', (event) => {
    sheet.classList.remove('is-dropping');
    const file = event.dataTransfer?.files?.[0];
    if (!file) return;
    event.preventDefault();
    session.importFile(file);
  });
  const pending = state.pending;
  on(slider, 'input', () => pending() && view.setFrame(frameAtPercent(pending().frame, Number(slider.value))));
  on(ctx.el('tf-flip'), 'click', () => pending() && view.setFrame(flipFrame(pending().frame)));
  on(ctx.el('tf-rot'), 'click', () => pending() && view.setFrame(turnFrame(pending().frame)));
  on(ctx.el('tf-cutout'), 'click', session.cutout);
  on(ctx.el('tf-apply'), 'click', session.apply);
  on(ctx.el('tf-cancel'), 'click', session.cancel);
  on(doc, 'keydown', (event) => {
    if (!pending() || event.defaultPrevented || (isTextEntry(event.target) && !bar?.contains(event.target))) return;
    if (event.key === 'Enter') session.apply();
    else if (event.key === 'Escape') session.cancel();
    else return;
    event.preventDefault();
  });
  ctx.onRefresh(() => {
    for (const name of CONTROLS) {
      const control = ctx.el(name);
      if (control) control.disabled = ctx.busy;
    }
  });
}
