// Both windows write the works and the ink ledger; the other one's
// changes arrive here, and a window coming back to the front reads again.
import { M22_SAVE, M24_PLANT_SAVE } from '../../draw-model.js';
import { ledgerKey } from '../vault-port.js';

export function watchWorks(win, port, reload, syncVault) {
  const watchedKeys = new Set([M22_SAVE, M24_PLANT_SAVE, ledgerKey(port.withHost)]);
  win?.addEventListener('storage', (event) => {
    if (event.key === null || watchedKeys.has(event.key)) reload();
  });
  win?.addEventListener('focus', () => {
    reload();
    syncVault();
  });
}
