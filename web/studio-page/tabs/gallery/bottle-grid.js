// The gallery without 3D: the floor's bottles as 2D pictures, one block per
// tier, each bottle with its brass plaque and its fill line. A click on a
// bottle selects it.
import { INK_BY_ID, TIER_META, isTierComingSoon } from '../../../fish-lab/ink-catalog.js';
import { bottleVisual, inkBottle, updateBottleFallback } from '../../../fish-lab/draw-board.js';
import { plateCode } from '../../../fish-lab/ink-plates.js';
import { FLOORS, fillText } from './floors.js';

// inkName(id) and tierName(tier) are localised.
export function createBottleGrid({ doc, text, inkName, tierName, onSelect }) {
  const grid = doc.createElement('div');
  grid.className = 'gallery-grid';
  grid.id = 'gallery-grid';
  grid.hidden = true;
  const buttons = new Map();

  grid.addEventListener('click', (event) => {
    const id = event.target?.closest?.('[data-ink]')?.dataset.ink;
    if (id && Object.hasOwn(INK_BY_ID, id)) onSelect(id);
  });

  function bottleButton(row) {
    const ink = INK_BY_ID[row.inkId];
    const visual = bottleVisual(row);
    const button = doc.createElement('button');
    button.type = 'button';
    button.className = 'gallery-bottle';
    button.dataset.ink = ink.id;
    button.style.setProperty('--ink', TIER_META[ink.tier]?.color ?? ink.base);
    const art = doc.createElement('span');
    art.className = 'gallery-bottle-art';
    const picture = inkBottle(ink, doc);
    if (picture) {
      updateBottleFallback(picture, visual);
      art.append(picture);
    }
    const plaque = doc.createElement('span');
    plaque.className = 'gallery-plaque';
    const name = doc.createElement('span');
    name.className = 'gallery-plaque-name';
    name.textContent = inkName(ink.id);
    const code = doc.createElement('span');
    code.className = 'gallery-plaque-code';
    code.textContent = plateCode(ink);
    plaque.append(name, code);
    const fill = doc.createElement('span');
    fill.className = 'gallery-bottle-fill';
    const line = fillText(row);
    fill.textContent = text(line.key, line.vars);
    button.append(art, plaque, fill);
    button.classList.toggle('is-locked', visual.locked);
    button.classList.toggle('is-keepsake', visual.emptyKeepsake);
    return button;
  }

  function render(rows, floor, selectedId) {
    buttons.clear();
    const blocks = [];
    for (const tier of FLOORS[floor].tiers) {
      const tierRows = rows.filter((row) => INK_BY_ID[row.inkId].tier === tier);
      if (tierRows.length === 0) continue;
      const block = doc.createElement('section');
      block.className = 'gallery-tier';
      block.dataset.tier = String(tier);
      const heading = doc.createElement('h3');
      heading.className = 'gallery-tier-title';
      heading.textContent = `T${tier} · ${tierName(tier)}${isTierComingSoon(tier) ? ` · ${text('comingSoon')}` : ''}`;
      heading.style.setProperty('color', TIER_META[tier]?.color ?? '');
      const list = doc.createElement('div');
      list.className = 'gallery-tier-bottles';
      for (const row of tierRows) {
        const button = bottleButton(row);
        buttons.set(row.inkId, button);
        list.append(button);
      }
      block.append(heading, list);
      blocks.push(block);
    }
    grid.replaceChildren(...blocks);
    markSelected(selectedId);
  }

  function markSelected(id) {
    for (const [inkId, button] of buttons) {
      button.classList.toggle('is-selected', inkId === id);
      button.setAttribute('aria-pressed', String(inkId === id));
    }
  }

  return Object.freeze({ element: grid, render, markSelected });
}
