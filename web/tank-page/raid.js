// The tank window's raid presence: the client mounted with the host's
// command call (only inside the program), the page language, the status
// line and the fish that swim in this tank.
import { mountMainTankRaid } from '../fish-raid-tank.js';
import { invoke } from '../lib/host.js';
import { showStatus } from './hud.js';
import { drawnFishInTank } from './works.js';
import { isRecord } from '../lib/record.js';

const FISH_NAME = '小鱼';
const BODY = 'small';

const idOf = (value) => (typeof value === 'string' && value !== '' ? value : null);
const text = (value, fallback) => (typeof value === 'string' && value !== '' ? value : fallback);
const tierOf = (value) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

// The fish the raid service is told of: the drawn fish in the tank, or when
// there are none the catalog fish in the tank; a fish without an id is
// left out.
export function raidTankFish(drawn, catalog) {
  const drawnRows = (Array.isArray(drawn) ? drawn : [])
    .filter((fish) => isRecord(fish) && idOf(fish.id) !== null)
    .map((fish) => ({ fishId: fish.id, name: text(fish.name, FISH_NAME), inkTier: tierOf(fish.inkTier), payload: { body: text(fish.body, BODY) } }));
  if (drawnRows.length > 0) return drawnRows;
  return (Array.isArray(catalog) ? catalog : [])
    .filter((fish) => isRecord(fish) && idOf(fish.id) !== null)
    .map((fish) => ({
      fishId: fish.id,
      name: text(fish.name, FISH_NAME),
      inkTier: tierOf(fish.inkTier),
      // A catalog fish names its species by id.
      payload: { species: text(fish.species, text(fish.speciesId, BODY)) },
    }));
}

function catalogTankFish(page) {
  try {
    return page.session?.gameStore?.tankFish?.() ?? [];
  } catch {
    return [];
  }
}

export function mountRaid(page) {
  return mountMainTankRaid({
    host: document.body,
    invoke: page.hasHost ? invoke : undefined,
    getTankFish: () => raidTankFish(drawnFishInTank(), catalogTankFish(page)),
    getLang: () => page.lang,
    onStatus: (message) => showStatus(page, message),
  });
}
