// The reveal after a pack is opened: the dialog "draw-reward" with the
// tier plaque, the bottle, the ink's name and what the pack gave. While it
// is open, the board shown and bottle views running, the 3D spotlight
// turns the bottle; a lost graphics context or closing the dialog brings
// the 2D bottle back.
import { INK_CATALOG, TIER_META } from '../ink-catalog.js';
import { inkBottle } from './bottle-art.js';

const SPOTLIGHT = Object.freeze({ fillLevel: 1, emptyKeepsake: false, locked: false, interactive: true, autoRotate: true, celebrate: true, bloom: true });

export function createReveal(ctx, views) {
  const { el, t } = ctx;
  let shown = null;
  let spotlight = null;

  function show2D() {
    const box = el('reward-bottle');
    const bottle = shown ? inkBottle(shown.ink, ctx.doc) : null;
    box?.replaceChildren(...(bottle ? [bottle] : []));
  }

  function stopSpotlight() {
    const held = spotlight;
    spotlight = null;
    if (!held) return;
    try {
      held.dispose();
    } catch {
      /* gone all the same */
    }
    show2D();
  }

  async function startSpotlight() {
    if (!shown || spotlight || !views.canDraw()) return;
    const opened = shown;
    const bottles = await views.loadModule();
    if (!bottles || shown !== opened || spotlight || !views.canDraw()) return;
    const canvas = ctx.doc.createElement('canvas');
    canvas.className = 'draw-reward-canvas';
    canvas.width = 240;
    canvas.height = 240;
    try {
      spotlight = bottles.mountBottleSpotlight(canvas, opened.ink.id, SPOTLIGHT);
    } catch {
      spotlight = null;
      return;
    }
    canvas.addEventListener('webglcontextlost', () => stopSpotlight());
    el('reward-bottle')?.replaceChildren(canvas);
  }

  function close() {
    shown = null;
    stopSpotlight();
    const dialog = el('reward');
    if (dialog?.open) {
      if (typeof dialog.close === 'function') dialog.close();
      else dialog.open = false;
    }
  }

  el('reward-close')?.addEventListener('click', close);
  el('reward')?.addEventListener('close', () => {
    shown = null;
    stopSpotlight();
  });

  // drawn: {ink (catalog entry), isNew}.
  function open({ ink, isNew }) {
    stopSpotlight();
    shown = { ink };
    const meta = TIER_META[ink.tier];
    const plaque = el('reward-tier');
    if (plaque) {
      plaque.textContent = `${meta?.code ?? `T${ink.tier}`} · ${t(`tier_${ink.tier}`)}`;
      plaque.style.setProperty('color', meta?.color ?? '');
    }
    const name = el('reward-name');
    if (name) {
      const key = `ink_${ink.id}`;
      const localized = t(key);
      name.textContent = localized === key ? ink.name : localized;
      name.style.setProperty('color', ink.base);
    }
    const line = el('reward-text');
    if (line) line.textContent = t(isNew ? 'inkRewardNew' : 'inkRewardRepeat', { n: ctx.formatNumber(INK_CATALOG.bottleCapacity) });
    show2D();
    const dialog = el('reward');
    if (dialog && !dialog.open) {
      if (typeof dialog.showModal === 'function') dialog.showModal();
      else dialog.open = true;
    }
    startSpotlight();
  }

  return {
    open,
    close,
    // Bottle views stopped or running again.
    pause: stopSpotlight,
    resume: () => startSpotlight(),
    get spotlightLive() {
      return spotlight !== null;
    },
  };
}
