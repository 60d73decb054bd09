// The vault port and the two stores of works, fish and plants, with the
// vault of the host behind them when there is one.
import { createDrawStore, createPlantStore } from '../../draw-model.js';
import { createVaultPort } from '../vault-port.js';

export function createWorkStores(ctx, storage) {
  const port = createVaultPort(ctx, storage);
  const vault = port.withHost ? () => ctx.inkView.view : null;
  const fishStore = createDrawStore(storage, () => {}, { vault });
  const plantStore = createPlantStore(storage, () => {}, { vault });
  return {
    port,
    fishStore,
    plantStore,
    storeOf: (mode) => (mode === 'plant' ? plantStore : fishStore),
    // The works as stored now, not as last read.
    storedOf: (mode) => (mode === 'plant' ? plantStore.read().items : fishStore.read().fish),
  };
}
