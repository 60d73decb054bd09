// Loading the renderer and handing it everything the page already knows:
// brightness, waiting feeds, drawn works, decor, roster, state, budget and
// sleep.
import { text } from '../locale.js';
import { wireCatGlass } from './cat-glass.js';
import { syncDecor } from './decor.js';
import { syncDrawFish, syncDrawPlants } from './drawn-works.js';
import { feedQueued } from './feeding.js';
import { handRoster, relayRipple } from './marevo-tank.js';
import { guarded } from './page.js';
import { openStudio } from './studio.js';
import { apply, evaluateSleep } from './tank-state.js';

function trace(settles, line) {
  Promise.resolve(settles).then(
    () => console.log(line),
    () => {},
  );
}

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
        qa: page.qa,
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
  // Development traces that the desktop tests and the start-up benchmark
  // read: the first frame with water, the first frame with every part, the
  // first decor's models and plants loaded, and the programs the renderer
  // held at the first two.
  trace(tank.whenFirstFrame(), 'marevo first-frame');
  trace(tank.whenFullPicture(), 'marevo full-picture');
  trace(tank.whenDecorReady(), 'marevo decor-ready');
  Promise.resolve(tank.whenFullPicture()).then(
    () => {
      const { programs } = tank.inspect().startup ?? {};
      if (programs) console.log(`marevo programs first ${programs.first} full ${programs.full}`);
    },
    () => {},
  );
  if (page.pendingRoster) handRoster(page, page.pendingRoster).then(undefined, () => {});
  wireCatGlass(page, tank);
  apply(page, page.state);
  tank.setRenderBudget(page.renderFps);
  evaluateSleep(page);
  return tank;
}
