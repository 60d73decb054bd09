// The pack row above the ink bar: the roll button (a starter pack while
// one is left, else a brush pack), the daily button, the typing line
// toward the next pack, the pity line and the cat pill shown while the cat
// application runs and typing earns 30 % more.
import { ACTIVE_MAX_TIER, INK_CATALOG } from '../ink-catalog.js';
import { PITY_KEYS, utcInkDay } from '../../game/fx-brushes.js';

const DEFAULT_TYPING_TARGET = 300;

// What the row shows for a wallet and the vault view it came from.
export function packRowState(wallet, view, today = utcInkDay()) {
  const starterLeft = wallet.starterStep < INK_CATALOG.starterTiers.length;
  const target = Number(view?.typing_target);
  const pity = PITY_KEYS.filter((key) => Number(key.slice(1)) <= ACTIVE_MAX_TIER).map((key) => ({
    name: key.toUpperCase(),
    left: INK_CATALOG.pity[key] - wallet[key],
  }));
  return {
    starter: starterLeft,
    roll: starterLeft ? { key: 'inkStarter', params: { step: wallet.starterStep + 1 } } : { key: 'inkRoll', params: { n: wallet.brushPacks } },
    canRoll: starterLeft || wallet.brushPacks > 0,
    dailyDone: wallet.dailyLoginDay === today,
    typing: { n: wallet.typingProgress, target: Number.isSafeInteger(target) && target > 0 ? target : DEFAULT_TYPING_TARGET },
    pity,
  };
}

// actions: {openBrush(starter), claimDaily()}.
export function createPackRow(ctx, actions) {
  const { el, t } = ctx;
  let catLive = false;
  let state = null;

  el('roll')?.addEventListener('click', () => {
    if (state && state.canRoll && !ctx.busy) actions.openBrush(state.starter);
  });
  el('daily')?.addEventListener('click', () => {
    if (state && !state.dailyDone && !ctx.busy) actions.claimDaily();
  });

  ctx.onRefresh(() => {
    state = packRowState(ctx.inkView.wallet, ctx.inkView.view);
    const roll = el('roll');
    if (roll) {
      roll.textContent = t(state.roll.key, state.roll.params);
      roll.disabled = ctx.busy || !state.canRoll;
    }
    const daily = el('daily');
    if (daily) {
      daily.textContent = t(state.dailyDone ? 'inkDailyDone' : 'inkDaily');
      daily.disabled = ctx.busy || state.dailyDone;
    }
    const typing = el('typing');
    if (typing) typing.textContent = t('inkTyping', { n: ctx.formatNumber(state.typing.n), target: ctx.formatNumber(state.typing.target) });
    const pity = el('pity');
    if (pity) pity.textContent = [t('inkPity'), state.pity.map((p) => `${p.name}: ${p.left}`).join(' / ')].join(' · ');
    const cat = el('cat');
    if (cat) {
      cat.hidden = !catLive;
      cat.textContent = t('catInkBuff');
      cat.title = t('catInkBuffHint');
    }
  });

  // The pill shows while the cat application runs.
  function setCatConnected(live) {
    const next = live === true;
    if (next === catLive) return;
    catLive = next;
    ctx.refresh();
  }

  // Asks the host whether the cat application runs; failures leave the
  // pill as it is.
  async function checkCat() {
    const invoke = ctx.options.host?.invoke;
    if (typeof invoke !== 'function') return;
    try {
      setCatConnected((await invoke('get_cat_connection', {})) === true);
    } catch {
      /* the pill waits for the next answer */
    }
  }

  return { checkCat, setCatConnected };
}
