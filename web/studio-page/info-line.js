// The line under the tabs: the tank's tier, how many drawn fish swim in it
// of how many it holds, whether the cat application runs, the account
// capsule and a status text.
const TIER_COPY = Object.freeze({ mini: 'miniTank', large: 'largeTank', wallpaper: 'wallpaperTank' });
export const TIER_CAPACITY = Object.freeze({ mini: 10, large: 25, wallpaper: 50 });

// The capacity the vault store gives, else the tier's own.
export function tankCapacity(given, tier) {
  if (Number.isSafeInteger(given) && given > 0) return given;
  return TIER_CAPACITY[tier] ?? TIER_CAPACITY.mini;
}

// → the text "tier · n/capacity unit".
export function countText(text, tier, inTank, capacity) {
  return `${text(TIER_COPY[tier] ?? TIER_COPY.mini)} · ${inTank}/${capacity} ${text('fishUnit')}`;
}

// capacity() is the vault store's answer; fish() the drawn fish.
export function mountInfoLine({ doc, text, capacity, fish }) {
  const count = doc.getElementById('info-count');
  const cat = doc.getElementById('info-cat');
  const status = doc.getElementById('studio-status');
  let tier = 'mini';
  let catConnected = null;
  let statusKey = null;

  function render() {
    const inTank = fish().filter((f) => f.inTank === true).length;
    if (count) count.textContent = countText(text, tier, inTank, tankCapacity(capacity(), tier));
    if (cat) {
      cat.hidden = catConnected === null;
      cat.textContent = catConnected === null ? '' : text(catConnected ? 'catConnected' : 'catMissing');
    }
    if (status) {
      status.hidden = statusKey === null;
      status.textContent = statusKey === null ? '' : text(statusKey);
    }
  }

  return Object.freeze({
    render,
    setTier(next) {
      tier = next;
      render();
    },
    setCat(connected) {
      catConnected = connected;
      render();
    },
    showStatus(key) {
      statusKey = key;
      render();
    },
  });
}
