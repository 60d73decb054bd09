// The user's works on the board: the vault port, saving the drawing as a
// fish or a plant, loading a saved work for editing, the works list and
// keeping all of it in step with the other window.
import { M22_SAVE, M24_PLANT_SAVE, createDrawStore, createPlantStore } from '../draw-model.js';
import { hasTrialInk } from './budget.js';
import { galleryRows } from './gallery-rows.js';
import { ledgerKey, createVaultPort } from './vault-port.js';
import { exportArt, placeWorkArt, readWorkArt } from './work-art.js';
import { workErrorText } from './work-errors.js';
import { clampSpent, eyeFractions, eyesOnBoard, newWorkId, overBudget } from './work-export.js';
import { createWorksList } from './works-list.js';

export const FOCUS_DECOR_EVENT = 'marevo:focus-decor';

function pageStorage() {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

// Without page storage there are no works to keep: the board answers as
// if the list were empty and nothing could be stored.
function noWorks(ctx) {
  const nothing = () => undefined;
  return Object.freeze({
    reload: nothing,
    fish: [],
    plants: [],
    toggleFishInTank: nothing,
    deleteFish: nothing,
    clearAllFish: nothing,
    editFish: nothing,
    editPlant: nothing,
    save: nothing,
    syncVault: nothing,
    openBrush: nothing,
    galleryEntries: () => [],
    renderList: nothing,
    exportArt: () => exportArt(ctx),
  });
}

export function createWorks(ctx) {
  const storage = pageStorage();
  if (!storage) return noWorks(ctx);
  const port = createVaultPort(ctx, storage);
  const vault = port.withHost ? () => ctx.inkView.view : null;
  const fishStore = createDrawStore(storage, () => {}, { vault });
  const plantStore = createPlantStore(storage, () => {}, { vault });
  const win = ctx.doc.defaultView ?? globalThis.window;
  let records = { fish: [], plants: [] };

  const signal = (...args) => {
    try {
      const sent = ctx.options.signal?.(...args);
      if (sent && typeof sent.then === 'function') sent.then(undefined, () => {});
    } catch {
      /* the other window catches up on its storage event */
    }
  };
  const showError = (error) => ctx.noticeText(workErrorText(error, ctx.t));
  const storeOf = (mode) => (mode === 'plant' ? plantStore : fishStore);
  const worksOf = (mode) => (mode === 'plant' ? records.plants : records.fish);
  const changedTopic = (mode, id) => (mode === 'plant' ? signal('draw-plant', id) : signal('draw'));

  const list = createWorksList(ctx, {
    toggle: (id) => toggleWork(ctx.mode, id),
    edit: (id) => (ctx.mode === 'plant' ? editPlant(id) : editFish(id)),
    remove: (id) => removeWork(ctx.mode, id),
  });
  const renderList = () => list.render(ctx.mode, worksOf(ctx.mode));

  function reload() {
    records = { fish: fishStore.read().fish, plants: plantStore.read().items };
    if (!port.withHost) port.readLocal();
    renderList();
  }

  function changeStore(mode, id, change) {
    try {
      change(storeOf(mode));
    } catch (error) {
      showError(error);
      return false;
    }
    changedTopic(mode, id);
    reload();
    return true;
  }

  function toggleWork(mode, id) {
    const work = worksOf(mode).find((w) => w.id === id);
    if (!work) return false;
    return changeStore(mode, id, (store) => store.setInTank(id, !work.inTank));
  }

  function removeWork(mode, id) {
    const done = changeStore(mode, id, (store) => store.remove(id));
    if (done && ctx.editing === id) ctx.reset();
    return done;
  }

  function clearAllFish() {
    const ids = fishStore.read().fish.map((fish) => fish.id);
    try {
      for (const id of ids) fishStore.remove(id);
    } catch (error) {
      showError(error);
    }
    if (ctx.mode === 'fish' && ids.includes(ctx.editing)) ctx.reset();
    signal('draw');
    reload();
  }

  // Loading a saved work replaces the drawing, so it asks first.
  async function editWork(mode, id, ink = null) {
    if (ctx.busy || ctx.drawing) return false;
    const work = (mode === 'plant' ? plantStore.read().items : fishStore.read().fish).find((w) => w.id === id);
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
    if (ink) ctx.inkBar.useInk(ink);
    ctx.changed();
    renderList();
    ctx.notice(mode === 'plant' ? 'plantLoaded' : 'fishLoaded', { name: work.name });
    return true;
  }
  const editFish = (id, ink) => editWork('fish', id, ink ?? null);
  const editPlant = (id) => editWork('plant', id);

  function savedNotice(mode, saved) {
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

  // The record a save stores, from the exported art.
  function workRecord(mode, id, name, art) {
    const ink = art.inkMap ? { inkMap: art.inkMap } : {};
    const common = { id, name, png: art.png, ...ink, inkStats: art.inkStats };
    if (mode === 'plant') return { ...common, aspect: art.aspect, sway: ctx.settings.sway !== false };
    const size = ctx.settings.body === 'medium' ? 'medium' : 'small';
    return { ...common, size, eyes: eyeFractions(ctx.eyes, art.box, art.mirror) };
  }

  // Why the drawing cannot be saved as it is (a board key), or null.
  function refusal(mode, name) {
    if (!name) return mode === 'plant' ? 'plantNameFirst' : 'fishNameFirst';
    if (!ctx.layers.color.visible && !ctx.layers.line.visible) return 'showLayer';
    return null;
  }

  function budgetRefusal(visible) {
    if (hasTrialInk(visible.byInk, ctx.isTrialInk)) return 'inkTrialBlock';
    if (overBudget(visible.spent, ctx.inkView.bag, ctx.isTrialInk).length > 0) return 'brushShort';
    return null;
  }

  const refuse = (key) => {
    ctx.notice(key);
    return null;
  };

  // Answers the stored work, or null after the notice line says why not.
  async function save() {
    if (ctx.busy || ctx.drawing) return null;
    if (ctx.importer.pending()) ctx.importer.apply();
    const mode = ctx.mode;
    const name = String(ctx.settings.name ?? '').trim();
    const refused = refusal(mode, name);
    if (refused) return refuse(refused);
    ctx.settings.name = name;
    ctx.setBusy(true);
    let written = false;
    try {
      if (port.withHost) await port.sync();
      const visible = ctx.remeasure().exported;
      const short = budgetRefusal(visible);
      if (short) return refuse(short);
      const art = exportArt(ctx);
      if (!art) return refuse(mode === 'plant' ? 'paintPlantFirst' : 'paintFishFirst');
      const work = workRecord(mode, ctx.editing ?? newWorkId(mode), name, art);
      const spent = clampSpent(visible.spent, ctx.inkView.bag);
      const paying = Object.keys(spent).length > 0;
      const debit = port.withHost && paying ? () => port.spend(spent) : null;
      written = true;
      const saved = await storeOf(mode).save(work, spent, debit);
      if (!port.withHost && paying) port.recordSpent(spent);
      // Free before the reset, so the list renders its buttons enabled.
      ctx.setBusy(false);
      ctx.reset();
      reload();
      savedNotice(mode, saved);
      changedTopic(mode, saved.id);
      return saved;
    } catch (error) {
      showError(error);
      // A refused debit rewrote the record: the tank reads it again.
      if (written) {
        changedTopic(mode, ctx.editing);
        reload();
      }
      return null;
    } finally {
      ctx.setBusy(false);
    }
  }

  async function syncVault() {
    try {
      await port.sync();
    } catch (error) {
      showError(error);
    }
  }

  async function openBrush(starter) {
    if (ctx.busy) return null;
    ctx.setBusy(true);
    try {
      let drawn;
      if (port.withHost) {
        const reply = await port.open(starter === true);
        drawn = reply?.brush ? { inkId: reply.brush, tier: reply.tier, isNew: reply.is_new === true } : null;
        await port.sync();
      } else {
        drawn = fishStore.roll(starter === true);
        port.readLocal();
      }
      ctx.notice('brushOpened');
      if (drawn?.inkId && starter === true) ctx.options.onStarterOpened?.(drawn.inkId);
      ctx.options.onInkChange?.();
      return drawn;
    } catch (error) {
      showError(error);
      return null;
    } finally {
      ctx.setBusy(false);
    }
  }

  function galleryEntries() {
    return galleryRows({
      bag: ctx.inkView.bag,
      consumed: port.consumed(),
      unlocked: ctx.inkView.unlocked,
      works: [...records.fish, ...records.plants],
    });
  }

  // Both windows write these records; the other one's changes arrive here.
  const watchedKeys = new Set([M22_SAVE, M24_PLANT_SAVE, ledgerKey(port.withHost)]);
  win?.addEventListener('storage', (event) => {
    if (event.key === null || watchedKeys.has(event.key)) reload();
  });
  win?.addEventListener('focus', () => {
    reload();
    syncVault();
  });

  reload();
  syncVault();

  return {
    reload,
    get fish() {
      return fishStore.read().fish;
    },
    get plants() {
      return plantStore.read().items;
    },
    toggleFishInTank: (id) => toggleWork('fish', id),
    deleteFish: (id) => removeWork('fish', id),
    clearAllFish,
    editFish,
    editPlant,
    save,
    syncVault,
    openBrush,
    galleryEntries,
    renderList,
    exportArt: () => exportArt(ctx),
  };
}
