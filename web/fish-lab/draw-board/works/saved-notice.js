// What the notice line says after a save; a plant put in the tank gets a
// button that asks the tank to focus it.
export const FOCUS_DECOR_EVENT = 'marevo:focus-decor';

export function savedNotice(ctx, win, mode, saved) {
  if (!saved.inTank) return ctx.notice('artStored', { name: saved.name });
  ctx.notice(mode === 'plant' ? 'plantSaved' : 'fishSaved', { name: saved.name });
  if (mode === 'fish') {
    ctx.options.onFishSaved?.(saved.id);
    return;
  }
  const line = ctx.el('info');
  if (!line) return;
  const focus = line.ownerDocument.createElement('button');
  focus.type = 'button';
  focus.className = 'draw-info-action';
  focus.textContent = `${ctx.t('adjustDecor')} →`;
  focus.addEventListener('click', () => win?.dispatchEvent(new win.CustomEvent(FOCUS_DECOR_EVENT, { detail: { id: saved.id } })));
  line.append(' ', focus);
}
