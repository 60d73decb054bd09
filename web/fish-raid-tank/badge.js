// The intruder badge on the tank: a friend's cat sits at the top right of
// the window until it is dragged off the aquarium. One badge per raid id:
// the same raid keeps its badge (and its one drag handler), a new raid
// replaces it.
import { friendName, raidLanguage } from '../fish-raid-client.js';
import { attachIntruderDragCatch } from '../fish-raid-overlay.js';
import { text } from '../locale.js';

export const BADGE_ID = 'main-tank-intruder-cat';

const BADGE_STYLE = Object.freeze({
  position: 'fixed',
  top: '18px',
  right: '20px',
  zIndex: '9999',
  padding: '10px 14px',
  borderRadius: '14px',
  background: 'rgba(20, 28, 42, 0.92)',
  border: '2px solid #ffd859',
  color: '#fff4d2',
  fontSize: '13px',
  fontWeight: '700',
  boxShadow: '0 10px 24px rgba(0,0,0,0.45)',
  touchAction: 'none',
  pointerEvents: 'auto',
});

// The attacker's name, or the word for a friend in `lang` when the service gave none.
export const attackerOf = (raid, lang) => (typeof raid?.attackerName === 'string' && raid.attackerName !== '' ? raid.attackerName : friendName(lang));

// host: where the badge goes; tankEl: what the cat is dragged off;
// lang(): the page language; onCaught(raid) once a drag caught the cat.
export function createIntruderBadge({ host, tankEl, lang, onCaught }) {
  let shown = null;

  function remove() {
    if (shown === null) return;
    shown.detach();
    shown.el.remove();
    shown = null;
  }

  function show(raid) {
    if (shown !== null && shown.raidId === raid.raidId) return;
    remove();
    const doc = host.ownerDocument;
    const el = doc.createElement('div');
    el.id = BADGE_ID;
    Object.assign(el.style, BADGE_STYLE);
    // The name is the service's text: never markup.
    el.textContent = text('raidStageCat', raidLanguage(lang()), { name: attackerOf(raid, lang()) });
    host.append(el);
    const detach = attachIntruderDragCatch({
      catEl: el,
      tankEl: tankEl(),
      raid,
      lang: lang(),
      onCaught: (caught) => {
        remove();
        onCaught(caught);
      },
    });
    shown = { raidId: raid.raidId, el, detach };
  }

  return Object.freeze({
    // The sync's incoming raid, or none.
    sync: (raid) => (raid ? show(raid) : remove()),
    remove,
    get raidId() {
      return shown?.raidId ?? null;
    },
  });
}
