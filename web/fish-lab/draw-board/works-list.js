// The list of the user's works beside the board: picture, a label of name,
// body size (or sway) and place, and the buttons of each work. Delete takes
// a second click within 3,200 ms.
export const DELETE_ARM_MS = 3200;

function button(doc, action, label, id) {
  const b = doc.createElement('button');
  b.type = 'button';
  b.dataset.action = action;
  b.dataset.id = id;
  b.textContent = label;
  return b;
}

// The world pool button's text by its state: not sent, the fish sent last,
// on its way (the button is off then).
const POOL_LABELS = Object.freeze({ join: 'joinWorldTank', in: 'inWorldTank', sending: 'worldTankSending' });

// actions: {toggle(id), edit(id), remove(id), pool(id), poolState(id)}, the
// last answering "join", "in" or "sending"; setTimer/clearTimer stand in
// for the window's timers.
export function createWorksList(ctx, actions, { setTimer = globalThis.setTimeout, clearTimer = globalThis.clearTimeout } = {}) {
  let armed = null;
  let timer = null;
  let shown = { mode: 'fish', works: [] };
  // Each work's picture element, kept while its art is unchanged: a
  // redraw of the list then decodes only the pictures that changed.
  let pictures = new Map();

  function pictureOf(doc, work) {
    const kept = pictures.get(work.id);
    if (kept && kept.png === work.png && kept.img.ownerDocument === doc) return kept.img;
    const img = doc.createElement('img');
    img.alt = '';
    img.src = work.png;
    pictures.set(work.id, { png: work.png, img });
    return img;
  }

  function disarm() {
    if (timer !== null) clearTimer(timer);
    timer = null;
    armed = null;
  }

  function label(work, mode) {
    const kind = mode === 'fish' ? ctx.t(work.size === 'medium' ? 'mediumFish' : 'smallFish') : ctx.t(work.sway ? 'swayPlant' : 'stillPlant');
    return [work.name, kind, ctx.t(work.inTank ? 'inTank' : 'inStorage')].join(' · ');
  }

  function render(mode = shown.mode, works = shown.works) {
    shown = { mode, works };
    const list = ctx.el('list');
    if (!list) return;
    const doc = list.ownerDocument;
    if (armed && !works.some((w) => w.id === armed)) disarm();
    const listed = new Set(works.map((w) => w.id));
    pictures = new Map([...pictures].filter(([id]) => listed.has(id)));
    list.replaceChildren();
    const heading = ctx.el('list-heading');
    if (heading) heading.textContent = ctx.t(mode === 'fish' ? 'myFish' : 'myPlants');
    if (works.length === 0) {
      const empty = doc.createElement('p');
      empty.className = 'draw-list-empty';
      empty.textContent = ctx.t(mode === 'fish' ? 'emptyFish' : 'emptyPlants');
      list.append(empty);
      return;
    }
    for (const work of works) {
      const row = doc.createElement('div');
      row.className = 'draw-work';
      row.dataset.id = work.id;
      const picture = pictureOf(doc, work);
      const text = doc.createElement('span');
      text.className = 'draw-work-label';
      text.textContent = label(work, mode);
      const buttons = doc.createElement('div');
      buttons.className = 'draw-work-actions';
      buttons.append(button(doc, 'toggle', ctx.t(work.inTank ? 'removeTank' : 'saveFish'), work.id));
      if (mode === 'fish') {
        const state = actions.poolState?.(work.id) ?? 'join';
        const pool = button(doc, 'pool', ctx.t(POOL_LABELS[state] ?? POOL_LABELS.join), work.id);
        pool.disabled = state === 'sending';
        buttons.append(pool);
      }
      buttons.append(button(doc, 'edit', ctx.t('editArt'), work.id));
      const remove = button(doc, 'delete', ctx.t(armed === work.id ? 'confirmDeleteShort' : 'deleteArt'), work.id);
      if (armed === work.id) remove.classList.add('draw-armed');
      buttons.append(remove);
      for (const b of buttons.children) b.disabled = b.disabled || ctx.busy;
      row.append(picture, text, buttons);
      list.append(row);
    }
  }

  function press(action, id) {
    if (ctx.busy) return;
    if (action === 'delete') {
      if (armed === id) {
        disarm();
        actions.remove(id);
        return;
      }
      disarm();
      armed = id;
      timer = setTimer(() => {
        timer = null;
        armed = null;
        render();
      }, DELETE_ARM_MS);
      render();
      return;
    }
    if (action === 'pool') {
      // A stroke in progress or a fish on its way leaves the button alone.
      if (ctx.drawing || actions.poolState?.(id) === 'sending') return;
      disarm();
      actions.pool?.(id);
      render();
      return;
    }
    disarm();
    if (action === 'toggle') actions.toggle(id);
    else if (action === 'edit') actions.edit(id);
    render();
  }

  const list = ctx.el('list');
  list?.addEventListener('click', (event) => {
    const target = event.target?.closest?.('button[data-action]');
    if (target && list.contains(target)) press(target.dataset.action, target.dataset.id);
  });

  return { render, press, armedId: () => armed };
}
