// The works as last read from the stores, and the list that shows them.
export function createWorkRecords(ctx, { port, fishStore, plantStore }, list) {
  let records = { fish: [], plants: [] };

  const worksOf = (mode) => (mode === 'plant' ? records.plants : records.fish);
  const renderList = () => list.render(ctx.mode, worksOf(ctx.mode));

  function reload() {
    records = { fish: fishStore.read().fish, plants: plantStore.read().items };
    if (!port.remote()) port.readLocal();
    renderList();
  }

  return {
    reload,
    renderList,
    worksOf,
    all: () => [...records.fish, ...records.plants],
  };
}
