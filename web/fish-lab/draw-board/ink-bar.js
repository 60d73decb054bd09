// The ink choice under the board: one button per catalog ink, grouped by
// tier, with its bottle and the ink left in the bag after what the drawing
// takes; and the trial banner while an ink the user has not unlocked is in
// hand. A button shows the 2D bottle until the 3D thumbnail is there.
import { INK_BY_ID, INK_CATALOG, INKS_BY_TIER, isTierComingSoon, normalizeInkId } from '../ink-catalog.js';
import { bottleVisual, inkBottle, updateBottleFallback } from './bottle-art.js';

const STANDARD_FISH_PX = INK_CATALOG.standardFishPx ?? 40000;
const CAPACITY = INK_CATALOG.bottleCapacity;

// What an ink's button shows: the ink left after the drawing, the bar's
// range and the line of text.
export function inkBalance(bag, reservedSpent, visibleSpent) {
  const held = Number.isFinite(bag) && bag > 0 ? bag : 0;
  const used = Math.max(Number(reservedSpent) || 0, Number(visibleSpent) || 0);
  const left = Math.max(0, held - used);
  return { left, max: Math.max(CAPACITY, Math.ceil(held / CAPACITY) * CAPACITY), fish: (left / STANDARD_FISH_PX).toFixed(1), px: Math.floor(left) };
}

// bottles: the bottle views {request(jobs)}; works: {inkRows()}, which may
// answer nothing while the works are not built yet.
export function createInkBar(ctx, { bottles, works }) {
  const { doc, el, t } = ctx;
  const inkName = (ink) => {
    const key = `ink_${ink.id}`;
    const name = t(key);
    return name === key ? ink.name : name;
  };
  const owned = (id) => ctx.inkView.unlocked.has(id);
  const choosable = (ink) => !isTierComingSoon(ink.tier) || owned(ink.id);

  const selectInk = (id) => {
    const ink = INK_BY_ID[normalizeInkId(id)];
    if (!ink || !choosable(ink)) return false;
    ctx.settings.selectedInk = ink.id;
    ctx.settings.pigment = null;
    ctx.options.onInkChange?.();
    ctx.refresh();
    return true;
  };

  const groups = new Map();
  const buttons = new Map();
  const build = () => {
    const box = el('fx');
    if (!box) return;
    const openTiers = new Set([...groups].filter(([, node]) => node.open).map(([tier]) => tier));
    if (groups.size === 0) openTiers.add(1);
    groups.clear();
    buttons.clear();
    const nodes = [];
    for (const tier of Object.keys(INKS_BY_TIER).map(Number)) {
      const inks = INKS_BY_TIER[tier];
      if (inks.length === 0) continue;
      const group = doc.createElement('details');
      group.className = 'draw-ink-group';
      group.dataset.tier = String(tier);
      group.open = openTiers.has(tier);
      const title = doc.createElement('summary');
      title.textContent = `T${tier} · ${t(`tier_${tier}`)}${isTierComingSoon(tier) ? ` · ${t('comingSoon')}` : ''}`;
      const list = doc.createElement('div');
      list.className = 'draw-ink-list';
      for (const ink of inks) {
        const node = doc.createElement('button');
        node.type = 'button';
        node.className = 'draw-ink';
        node.dataset.ink = ink.id;
        node.style.setProperty('--ink', ink.base);
        node.style.setProperty('--sparkle', ink.sparkle);
        const swatch = doc.createElement('span');
        swatch.className = 'draw-ink-swatch';
        const bottle = inkBottle(ink, doc);
        const thumb = doc.createElement('img');
        thumb.className = 'draw-ink-thumb';
        thumb.alt = '';
        thumb.hidden = true;
        if (bottle) swatch.classList.add('has-bottle');
        swatch.append(...(bottle ? [bottle] : []), thumb);
        const name = doc.createElement('span');
        name.className = 'draw-ink-name';
        name.textContent = inkName(ink);
        const lock = doc.createElement('span');
        lock.className = 'draw-ink-lock';
        lock.textContent = '🔒';
        const bar = doc.createElement('progress');
        bar.className = 'draw-ink-bar';
        const line = doc.createElement('span');
        line.className = 'draw-ink-text';
        node.append(swatch, name, lock, bar, line);
        list.append(node);
        buttons.set(ink.id, { node, lock, bar, line, ink, bottle, thumb });
      }
      group.addEventListener('toggle', () => ctx.refresh());
      group.append(title, list);
      groups.set(tier, group);
      nodes.push(group);
    }
    box.replaceChildren(...nodes);
  };

  el('fx')?.addEventListener('click', (event) => {
    const id = event.target.closest?.('[data-ink]')?.dataset.ink;
    if (id) selectInk(id);
  });

  const useInk = (id) => {
    const ink = INK_BY_ID[normalizeInkId(id)];
    if (!ink || !selectInk(ink.id)) return false;
    const group = groups.get(ink.tier);
    if (group) group.open = true;
    buttons.get(ink.id)?.node.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
    return true;
  };

  // Shows the thumbnail, or the 2D bottle while there is none.
  const showThumb = (bottle, thumb) => (url) => {
    if (url) {
      if (thumb.getAttribute('src') !== url) thumb.setAttribute('src', url);
      thumb.hidden = false;
      if (bottle) bottle.style.setProperty('display', 'none');
    } else {
      thumb.hidden = true;
      bottle?.style.setProperty('display', '');
    }
  };

  ctx.onRefresh(() => {
    const { reserved, exported } = ctx.measurement;
    const locked = ctx.busy || ctx.drawing;
    const emptied = new Map((works.inkRows() ?? []).map((row) => [row.inkId, row.emptiedCount]));
    const jobs = [];
    for (const [id, { node, lock, bar, line, ink, bottle, thumb }] of buttons) {
      const has = owned(id);
      const balance = inkBalance(ctx.inkView.bag[id], reserved.spent[id], exported.spent[id]);
      const visual = bottleVisual({ remainingPixels: has ? balance.left : 0, unlocked: has, emptiedCount: emptied.get(id) ?? 0 });
      updateBottleFallback(bottle, visual);
      jobs.push({ id, visual, open: groups.get(ink.tier)?.open === true, show: showThumb(bottle, thumb) });
      lock.hidden = has;
      bar.max = balance.max;
      bar.value = has ? balance.left : 0;
      const text = isTierComingSoon(ink.tier) && !has ? t('comingSoon') : has ? t('inkBalance', balance) : t('inkTry');
      // Unchanged texts are left alone: a refresh runs at every stroke.
      if (line.textContent !== text) line.textContent = text;
      node.disabled = locked || !choosable(ink);
      node.classList.toggle('is-active', ctx.settings.selectedInk === id);
      node.classList.toggle('is-trial', !has);
      node.setAttribute('aria-pressed', String(ctx.settings.selectedInk === id));
    }
    bottles.request(jobs);
    const banner = el('trial');
    const current = ctx.currentInk();
    const trial = Boolean(current) && ctx.isTrialInk(current.id);
    if (banner) {
      banner.hidden = !trial;
      banner.textContent = trial ? t('inkTrial', { name: inkName(current) }) : '';
    }
  });

  build();
  return Object.freeze({ selectInk, useInk, relocalize: build });
}
