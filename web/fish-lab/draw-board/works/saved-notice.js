// What the notice line says after a save; a plant put in the tank gets a
// button that asks the tank to focus it.
export const FOCUS_DECOR_EVENT = 'marevo:focus-decor';

export function savedNotice(ctx, win, mode, saved) {
  if (!saved.inTank) return ctx.notice('artStored', { name: saved.name });
  if (mode === 'fish') {
    ctx.notice('fishSaved', { name: saved.name });
    ctx.options.onFishSaved?.(saved.id);
    return;
  }
  const doc = ctx.el('info')?.ownerDocument;
  if (!doc) return ctx.notice('plantSaved', { name: saved.name });
  ctx.noticeWith(() => {
    const focus = doc.createElement('button');
    focus.type = 'button';
    focus.className = 'draw-info-action';
    focus.textContent = `${ctx.t('adjustDecor')} →`;
    focus.addEventListener('click', () => win?.dispatchEvent(new win.CustomEvent(FOCUS_DECOR_EVENT, { detail: { id: saved.id } })));
    return [ctx.t('plantSaved', { name: saved.name }), ' ', focus];
  });
}
