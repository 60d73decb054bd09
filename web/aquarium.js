// The three-dimensional tank and the handle the tank page drives it with.
// The tank is a record of parts, each a module of aquarium/ that builds its
// objects, steps them in the frame and frees them; aquarium/assemble.js
// builds the record in construction order and aquarium/handle.js answers
// the handle's calls. This module sets the first look and starts the tank.
import { assembleTank } from './aquarium/assemble.js';
import { MINI_CAT_CORNER } from './aquarium/framing.js';
import { createHandle } from './aquarium/handle.js';
import { presets } from './aquarium/light-presets.js';
import { setPresentation, setTheme } from './aquarium/presentation.js';
import { resize, sizeChanged, watchSize } from './aquarium/sizing.js';
import { createStartup } from './aquarium/startup.js';
import { WATER_DEFAULTS } from './aquarium/water.js';

export { MINI_CAT_CORNER, presets };

// The water tuning's defaults; a handle takes the tank state's tuning over
// them with setWaterTuning.
export const params = WATER_DEFAULTS;

const DEFAULT_TEXT = Object.freeze({ tankInteraction: 'Aquarium: drag to look around, click the water to feed' });

const noop = () => {};

// host: the element the canvas fills. options.text(key) gives the page's
// localized texts (the canvas label); without it an English label is used.
// options.skins: a skin provider {prepare(record), dispose(skin)} in place
// of the drawn-fish skins, for development pages that show test fish;
// options.onSchool(school) hands such a page the school. Neither is set by
// the tank page. options.qa: the cat glass offers its test hooks.
export function buildAquarium(host, onRipple = noop, onDecorPick = noop, options = {}) {
  const text = typeof options.text === 'function' ? options.text : (key) => DEFAULT_TEXT[key] ?? key;
  const tank = assembleTank(host, text, { onRipple, onDecorPick, skins: options.skins, onSchool: options.onSchool, qa: options.qa });
  const handle = createHandle(tank);
  setTheme(tank, 'day');
  setPresentation(tank, 'mini', 'windowed', 'orbit3d');
  resize(tank);
  tank.sizeWatch = watchSize(host, () => {
    if (!sizeChanged(tank)) return;
    resize(tank);
    tank.loop.redraw();
  });
  handle.loaded = tank.fish.reconcile();
  tank.startup = createStartup(tank, () => resize(tank));
  return handle;
}
