// The works as last read from the stores, and the list that shows them.
import { whenIdle } from '../idle.js';

export function createWorkRecords(ctx, { port, fishStore, plantStore }, list) {
  let records = { fish: [], plants: [] };
  // A read and redraw of the list waiting for the page to be idle, or null.
  let cancelList = null;

  const readWorks = () => {
    records = { fish: fishStore.read().fish, plants: plantStore.read().items };
  };
  const readInk = () => {
    if (!port.remote()) port.readLocal();
  };
  const draw = () => list.render(ctx.mode, ctx.mode === 'plant' ? records.plants : records.fish);
  // A waiting read and redraw is done at once when anything asks for the
  // works or the list, so only an unasked redraw ever waits.
  const takeWaiting = () => {
    if (!cancelList) return false;
    cancelList();
    cancelList = null;
    readWorks();
    draw();
    return true;
  };
  const current = () => {
    takeWaiting();
    return records;
  };

  function renderList() {
    if (!takeWaiting()) draw();
  }

  function reload() {
    cancelList?.();
    cancelList = null;
    readWorks();
    readInk();
    draw();
  }

  // After a save: the ink it charged is read at once, so the next stroke is
  // judged by it; the works and their list follow once the page is idle
  // (a save is done when its work is stored and the notice says so).
  // While the board is held the rows would be drawn with their buttons
  // off, so the redraw waits for it to be free.
  const redrawWhenFree = () => {
    if (ctx.busy) {
      cancelList = whenIdle(redrawWhenFree);
      return;
    }
    cancelList = null;
    readWorks();
    draw();
  };

  function reloadAfterSave() {
    readInk();
    cancelList ??= whenIdle(redrawWhenFree);
  }

  return {
    reload,
    reloadAfterSave,
    renderList,
    worksOf: (mode) => (mode === 'plant' ? current().plants : current().fish),
    all: () => [...current().fish, ...current().plants],
  };
}
