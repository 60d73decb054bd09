// Loading the renderer and handing it everything the page already knows:
// brightness, waiting feeds, drawn works, decor, roster, state, budget and
// sleep.
import { text } from '../locale.js';
import { syncDecor } from './decor.js';
import { syncDrawFish, syncDrawPlants } from './drawn-works.js';
import { feedQueued } from './feeding.js';
import { handRoster, relayRipple } from './marevo-tank.js';
import { guarded } from './page.js';
import { wireCatGlass } from './seams.js';
import { openStudio } from './studio.js';
import { apply, evaluateSleep } from './tank-state.js';

// Resolves to the handle, or to null when the renderer failed to load.
export async function loadRenderer(page) {
  try {
    const module = await import('../aquarium.js');
    page.tank = module.buildAquarium(
      page.els.viewport,
      (ripple) => relayRipple(page, ripple),
      (id) => openStudio(page, id),
      {
        text: (key) => text(key, page.lang),
      },
    );
  } catch (error) {
    page.tank = null;
    page.fail(error);
    return null;
  }
  const { tank } = page;
  Promise.resolve(tank.loaded).then(undefined, page.fail);
  tank.setFxBrightness(page.fxBrightness);
  feedQueued(page);
  syncDrawFish(page);
  guarded(page, syncDrawPlants, page);
  guarded(page, syncDecor, page);
  // A development trace that the desktop tests read: the first decor's
  // models and plants have loaded.
  Promise.resolve(tank.whenDecorReady()).then(
    () => console.log('marevo decor-ready'),
    () => {},
  );
  if (page.pendingRoster) handRoster(page, page.pendingRoster).then(undefined, () => {});
  wireCatGlass(page, tank);
  apply(page, page.state);
  tank.setRenderBudget(page.renderFps);
  evaluateSleep(page);
  return tank;
}
