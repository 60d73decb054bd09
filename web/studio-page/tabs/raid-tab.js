// The raid tab in the studio: mounted at load with the board's drawn fish
// that swim in the tank, the studio's language and its toast; stopped
// (with a closing heartbeat) when the page is hidden for good.
import { mountFishRaidPanel } from '../../fish-raid-panel.js';

// The name the raid service is told for a fish without one (a service text,
// the same in every language).
const DEFAULT_NAME = '小鱼';
const textOr = (value, fallback) => (typeof value === 'string' && value !== '' ? value : fallback);

// The drawn fish in the tank as the raid service lists them. Drawn-fish
// records carry no ink tier, body or head, so the defaults stand for them.
export function raidTankFish(fish) {
  if (!Array.isArray(fish)) return [];
  return fish
    .filter((work) => work?.inTank === true && typeof work.id === 'string' && work.id !== '')
    .map((work) => ({
      fishId: work.id,
      name: textOr(work.name, DEFAULT_NAME),
      inkTier: 0,
      payload: { body: textOr(work.body, 'small'), head: textOr(work.head, 'right') },
    }));
}

// host: the page's host handle, or null in a plain browser.
export function mountRaidTab({ doc, win, host, board, lang, toast }) {
  const panel = mountFishRaidPanel({
    container: doc.getElementById('raid-panel'),
    invoke: host === null ? undefined : host.invoke,
    getTankFish: () => raidTankFish(board.fish),
    getLang: lang,
    onToast: (text) => toast.show(text),
  });
  if (panel) win.addEventListener('pagehide', () => panel.stop(), { once: true });
  return panel;
}
