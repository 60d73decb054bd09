// Putting a work in or out of the tank and deleting works. The page is
// told after each change (onWorksChanged), as the other window is: its
// own lines that count the works follow them.
export function createWorkChanges(ctx, stores, topics, records) {
  const { fishStore, storeOf } = stores;
  const tellPage = () => ctx.options.onWorksChanged?.();

  function changeStore(mode, id, change) {
    try {
      change(storeOf(mode));
    } catch (error) {
      topics.showError(error);
      return false;
    }
    topics.changed(mode, id);
    records.reload();
    tellPage();
    return true;
  }

  function toggle(mode, id) {
    const work = records.worksOf(mode).find((w) => w.id === id);
    if (!work) return false;
    return changeStore(mode, id, (store) => store.setInTank(id, !work.inTank));
  }

  function remove(mode, id) {
    const done = changeStore(mode, id, (store) => store.remove(id));
    if (done && ctx.editing === id) ctx.reset();
    return done;
  }

  function clearAllFish() {
    const ids = fishStore.read().fish.map((fish) => fish.id);
    try {
      for (const id of ids) fishStore.remove(id);
    } catch (error) {
      topics.showError(error);
    }
    if (ctx.mode === 'fish' && ids.includes(ctx.editing)) ctx.reset();
    topics.signal('draw');
    records.reload();
    tellPage();
  }

  return { toggle, remove, clearAllFish };
}
