// The drawn fish and plants the studio stores, handed to the renderer when
// they change; the tray learns how many fish swim, drawn and catalog alike.
import { invoke } from '../studio-session.js';
import { drawnFishInTank, drawnPlantsInTank } from './works.js';

function fishCount(handle) {
  const count = handle.inspect()?.fish?.count;
  return Number.isInteger(count) && count > 0 ? count : 0;
}

export function reportFishCount(page, handle) {
  if (!page.hasHost) return;
  const count = fishCount(handle);
  page.trayChain = page.trayChain.then(() => invoke('set_tray_fish_count', { count })).then(undefined, page.fail);
}

export function syncDrawFish(page) {
  const fish = drawnFishInTank();
  page.els.hint.hidden = page.qa || fish.length > 0;
  if (!page.tank) return;
  const signature = JSON.stringify(fish);
  if (signature === page.fishSignature) return;
  page.fishSignature = signature;
  const handle = page.tank;
  const reportCount = () => {
    if (page.fishSignature === signature) reportFishCount(page, handle);
  };
  Promise.resolve()
    .then(() => handle.setDrawFish(fish))
    .then(reportCount, (error) => {
      // A drawing that could not be shown is reported; the others swim, so
      // the tray still learns how many.
      reportCount();
      // Forgotten so that the next sync tries again.
      if (page.fishSignature === signature) page.fishSignature = null;
      page.fail(error);
    });
}

export function syncDrawPlants(page) {
  if (!page.tank) return;
  const plants = drawnPlantsInTank();
  const signature = JSON.stringify(plants);
  if (signature === page.plantSignature) return;
  page.tank.setDrawPlants(plants);
  page.plantSignature = signature;
}
