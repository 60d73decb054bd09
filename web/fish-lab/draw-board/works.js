// The user's works on the board: the vault port, saving the drawing as a
// fish or a plant, loading a saved work for editing, the works list and
// keeping all of it in step with the other window. Each part is a module
// of works/; this one assembles them in the order they start.
import { exportArt } from './work-art.js';
import { createWorksList } from './works-list.js';
import { createWorkChanges } from './works/changes.js';
import { createWorkEditing } from './works/edit.js';
import { noWorks, pageStorage } from './works/none.js';
import { createWorkPool } from './works/pool.js';
import { createWorkRecords } from './works/records.js';
import { createWorkSaving } from './works/save.js';
import { createWorkStores } from './works/stores.js';
import { createWorkTopics } from './works/topics.js';
import { createWorkVault } from './works/vault.js';
import { watchWorks } from './works/watch.js';

export { FOCUS_DECOR_EVENT } from './works/saved-notice.js';

// parts: the inkBar {useInk(id)} an edit takes its ink with, the importer
// {pending(), apply()} a save applies, the reveal {open()} an opened pack
// shows and the packRow {checkCat()} a vault sync asks (it may answer
// nothing while the row is not built yet).
export function createWorks(ctx, { inkBar, importer, reveal, packRow }) {
  const storage = pageStorage();
  if (!storage) return noWorks(ctx);
  const stores = createWorkStores(ctx, storage);
  const { port, fishStore, plantStore } = stores;
  const win = ctx.doc.defaultView ?? globalThis.window;
  const topics = createWorkTopics(ctx);

  // The list's buttons act through parts built after it.
  let changes = null;
  let editing = null;
  let pool = null;
  const list = createWorksList(ctx, {
    toggle: (id) => changes.toggle(ctx.mode, id),
    edit: (id) => (ctx.mode === 'plant' ? editing.editPlant(id) : editing.editFish(id)),
    remove: (id) => changes.remove(ctx.mode, id),
    pool: (id) => pool.send(id),
    poolState: (id) => pool?.stateOf(id) ?? 'join',
  });
  const records = createWorkRecords(ctx, stores, list);
  pool = createWorkPool(ctx, storage, records, list);
  changes = createWorkChanges(ctx, stores, topics, records);
  editing = createWorkEditing(ctx, stores, records, inkBar);
  const { save } = createWorkSaving(ctx, win, stores, topics, records, importer);
  const vault = createWorkVault(ctx, stores, topics, records, { reveal, packRow });

  watchWorks(win, port, records.reload, vault.syncVault);
  records.reload();
  vault.syncVault();

  return {
    reload: records.reload,
    get fish() {
      return fishStore.read().fish;
    },
    get plants() {
      return plantStore.read().items;
    },
    toggleFishInTank: (id) => changes.toggle('fish', id),
    deleteFish: (id) => changes.remove('fish', id),
    clearAllFish: changes.clearAllFish,
    editFish: editing.editFish,
    editPlant: editing.editPlant,
    save,
    syncVault: vault.syncVault,
    openBrush: vault.openBrush,
    claimDaily: vault.claimDaily,
    galleryEntries: vault.galleryEntries,
    inkRows: vault.inkRows,
    renderList: records.renderList,
    exportArt: () => exportArt(ctx),
  };
}
