// Signals from the studio, relayed by the host or by the browser channel.
import { previewTankChange } from '../studio-session.js';
import { decorPlaceId } from './decor.js';
import { syncDrawFish, syncDrawPlants } from './drawn-works.js';
import { feed, setBrightness, storedBrightness } from './feeding.js';
import { openStudio } from './studio.js';
import { apply } from './tank-state.js';

export function onSignal(page, topic, place = null, preview = null) {
  switch (topic) {
    case 'decor-preview':
      page.tank?.previewDecorDrag(decorPlaceId(place), preview);
      break;
    case 'pick':
      if (place !== null && place !== undefined && place !== '') openStudio(page, place);
      break;
    case 'tank':
      if (!page.hasHost) apply(page, previewTankChange());
      break;
    case 'draw':
      syncDrawFish(page);
      break;
    case 'draw-plant':
      syncDrawPlants(page);
      break;
    case 'feed':
      feed(page, place);
      break;
    case 'fxBrightness':
    case 'fx-brightness':
      setBrightness(page, place ?? storedBrightness());
      break;
    default:
      break;
  }
}
