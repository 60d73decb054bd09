// Loading a saved work onto the board for editing.
import { placeWorkArt, readWorkArt } from '../work-art.js';
import { eyesOnBoard } from '../work-export.js';

// inkBar: {useInk(id)}.
export function createWorkEditing(ctx, stores, records, inkBar) {
  // Loading a saved work replaces the drawing, so it asks first.
  async function editWork(mode, id, ink = null) {
    if (ctx.busy || ctx.drawing) return false;
    const work = stores.storedOf(mode).find((w) => w.id === id);
    const failed = mode === 'plant' ? 'plantLoadFailed' : 'fishLoadFailed';
    if (!work) {
      ctx.notice(failed);
      return false;
    }
    if (ctx.hasContent() && !ctx.confirm('discardConfirm')) return false;
    ctx.setBusy(true);
    let decoded;
    try {
      decoded = await readWorkArt(ctx.doc, work);
    } catch {
      ctx.setBusy(false);
      ctx.notice(failed);
      return false;
    }
    // The rest runs at once, so the board is free again before the reset:
    // the list and the controls it refreshes come back enabled.
    ctx.setBusy(false);
    // The question of a mode switch was asked above.
    ctx.setMode(mode);
    ctx.reset();
    const place = placeWorkArt(ctx, decoded);
    ctx.setEyes(mode === 'fish' ? eyesOnBoard(work.eyes, place) : []);
    const settings = { name: work.name, head: 'right' };
    if (mode === 'fish') settings.body = work.size;
    else settings.sway = work.sway;
    Object.assign(ctx.settings, settings);
    const nameInput = ctx.el('name');
    if (nameInput) nameInput.value = work.name;
    ctx.setActive('color');
    ctx.beginEditing(work.id);
    if (ink) inkBar.useInk(ink);
    ctx.changed();
    records.renderList();
    ctx.notice(mode === 'plant' ? 'plantLoaded' : 'fishLoaded', { name: work.name });
    return true;
  }

  return {
    editFish: (id, ink) => editWork('fish', id, ink ?? null),
    editPlant: (id) => editWork('plant', id),
  };
}
