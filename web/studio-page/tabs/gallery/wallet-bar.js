// The shared-wallet bar of the ink gallery: the balance of the wallet the
// program shares with Brambel and the two ink draws paid from it. Asked
// every 3 s while the gallery is shown and the page visible, one question
// at a time; every value from the host is set as text.
import { element } from '../../../lib/element.js';
import { hasLocalizedId, localizedId, text } from '../../../locale.js';

export const WALLET_POLL_MS = 3000;
export const TOAST_MS = 4500;
export const MYSTIC_PRICE_COPPER = 1000000;
export const SILVER_PRICES = Object.freeze([3, 10, 30]);
const LABEL_LIMIT = 120;

const amount = (value) => (Number.isSafeInteger(value) && value >= 0 ? value : 0);

// The host's wallet view checked: whole non-negative numbers only, or null
// for an answer that is no record at all.
export function readWalletView(view) {
  if (view === null || typeof view !== 'object' || Array.isArray(view)) return null;
  const copper = amount(view.copper);
  return {
    copper,
    gold: amount(view.gold),
    silver: amount(view.silver),
    remCopper: amount(view.remCopper),
    silverTickets: amount(view.fishSilverTickets),
    mysticTickets: amount(view.fishMysticTickets),
    starterDraws: amount(view.starterFishDraws),
  };
}

// The silver price of the next copper-paid draw, in silver.
export const silverPrice = (starterDraws) => SILVER_PRICES[Math.min(amount(starterDraws), SILVER_PRICES.length - 1)];

export function balanceText(wallet, lang) {
  let line = text('walletBalance', lang, { gold: wallet.gold, silver: wallet.silver, copper: wallet.remCopper });
  if (wallet.silverTickets > 0) line += ' ' + text('walletSilverTickets', lang, { n: wallet.silverTickets });
  if (wallet.mysticTickets > 0) line += ' ' + text('walletMysticTickets', lang, { n: wallet.mysticTickets });
  return line;
}

// {text, disabled} of each draw button.
export function silverButton(wallet, lang) {
  if (wallet.silverTickets > 0) return { text: text('walletSilverTicket', lang, { n: wallet.silverTickets }), disabled: false };
  const price = silverPrice(wallet.starterDraws);
  return { text: text('walletSilverPrice', lang, { price }), disabled: wallet.copper < price * 100 };
}

export function mysticButton(wallet, lang) {
  if (wallet.mysticTickets > 0) return { text: text('walletMysticTicket', lang, { n: wallet.mysticTickets }), disabled: false };
  return { text: text('walletMysticPrice', lang), disabled: wallet.copper < MYSTIC_PRICE_COPPER };
}

// The drawn ink as the gallery names it: its tier and its catalog name in
// the page language. Only an ink the catalog does not know keeps the
// host's label (or its id).
export function drawnInkLabel(drawn, lang) {
  const id = typeof drawn?.inkId === 'string' ? drawn.inkId : '';
  if (id !== '' && hasLocalizedId('ink', id)) {
    const tier = Number.isSafeInteger(drawn.inkTier) && drawn.inkTier >= 1 && drawn.inkTier <= 7 ? `T${drawn.inkTier} ` : '';
    return tier + localizedId('ink', id, lang);
  }
  const raw = typeof drawn?.inkLabel === 'string' && drawn.inkLabel !== '' ? drawn.inkLabel : id;
  return raw.slice(0, LABEL_LIMIT);
}

// The line after a draw; `drawn` is the host's answer.
export function drawToast(pool, drawn, lang) {
  const label = drawnInkLabel(drawn, lang) + (drawn?.isNew === true ? ' (NEW!)' : '');
  return text(pool === 'mystic' ? 'walletMysticDrawn' : 'walletSilverDrawn', lang, { label });
}

// host: the page's host handle, or null; board: {syncVault()}; visible(): the page is shown;
// drawn(): the gallery should read the vault again; lang(): the page language.
export function createWalletBar({ doc, host, board, fail, visible, lang, drawn = () => {}, timers = globalThis }) {
  const bar = element(doc, 'div', 'gallery-wallet', 'gallery-wallet');
  const line = element(doc, 'span', 'gallery-wallet-text', 'gallery-wallet-text');
  const note = element(doc, 'span', 'gallery-wallet-note', 'gallery-wallet-note');
  const silver = element(doc, 'button', 'gallery-wallet-draw', 'gallery-wallet-silver');
  const mystic = element(doc, 'button', 'gallery-wallet-draw', 'gallery-wallet-mystic');
  const toast = element(doc, 'span', 'gallery-wallet-toast', 'gallery-wallet-toast');
  silver.type = 'button';
  mystic.type = 'button';
  toast.hidden = true;
  toast.setAttribute('role', 'status');
  bar.append(line, note, silver, mystic, toast);
  bar.hidden = host === null;

  let wallet = null;
  let running = false;
  let timer = null;
  let asking = false;
  let drawing = false;
  let toastTimer = null;
  // The draw the toast tells of, so a language switch says it again.
  let lastDraw = null;

  function render() {
    const code = lang();
    line.textContent = wallet ? balanceText(wallet, code) : text('walletTitle', code);
    note.textContent = text('walletNote', code);
    if (lastDraw !== null && !toast.hidden) toast.textContent = drawToast(lastDraw.pool, lastDraw.answer, code);
    const shown = wallet ?? readWalletView({});
    for (const [button, state] of [
      [silver, silverButton(shown, code)],
      [mystic, mysticButton(shown, code)],
    ]) {
      button.textContent = state.text;
      button.disabled = drawing || !wallet || state.disabled;
    }
  }

  function schedule() {
    if (timer !== null) timers.clearTimeout(timer);
    timer = running ? timers.setTimeout(poll, WALLET_POLL_MS) : null;
  }

  // A hidden page asks nothing; wake() asks again once it shows.
  function poll() {
    timer = null;
    if (!running || asking || host === null || !visible()) return;
    asking = true;
    Promise.resolve()
      .then(() => host.invoke('wallet_get_state', {}))
      .then(
        (answer) => {
          const read = readWalletView(answer);
          if (read) wallet = read;
        },
        () => {
          /* the next poll tries again */
        },
      )
      .then(() => {
        asking = false;
        render();
        schedule();
      });
  }

  // Asks at once, in place of the poll that was waiting.
  function pollNow() {
    if (timer !== null) timers.clearTimeout(timer);
    timer = null;
    poll();
  }

  function showToast(pool, answer) {
    lastDraw = { pool, answer };
    toast.textContent = drawToast(pool, answer, lang());
    toast.hidden = false;
    if (toastTimer !== null) timers.clearTimeout(toastTimer);
    toastTimer = timers.setTimeout(() => {
      toastTimer = null;
      toast.hidden = true;
    }, TOAST_MS);
  }

  async function draw(pool) {
    if (drawing || host === null) return;
    drawing = true;
    render();
    try {
      const answer = await host.invoke('wallet_fish_ink_draw', { pool });
      const after = readWalletView(answer?.wallet);
      if (after) wallet = after;
      drawing = false;
      render();
      showToast(pool, answer);
      await Promise.resolve(board?.syncVault?.()).catch(() => {});
      drawn();
    } catch (error) {
      drawing = false;
      render();
      fail(error);
    }
    pollNow();
  }

  silver.addEventListener('click', () => draw('silver'));
  mystic.addEventListener('click', () => draw('mystic'));
  render();

  return Object.freeze({
    element: bar,
    start() {
      if (running || host === null) return;
      running = true;
      poll();
    },
    stop() {
      running = false;
      schedule();
    },
    relocalize: render,
    // The page became visible again.
    wake() {
      if (running && timer === null) poll();
    },
    get wallet() {
      return wallet;
    },
  });
}
