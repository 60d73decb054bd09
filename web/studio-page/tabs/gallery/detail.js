// The detail of the selected bottle: its picture (the caller may put the
// 3D spotlight in its place), tier and name, fill line, how often it was
// emptied, the works that used it and the button that takes it to the
// board.
import { INK_BY_ID, TIER_META } from '../../../fish-lab/ink-catalog.js';
import { bottleVisual, inkBottle, updateBottleFallback } from '../../../fish-lab/draw-board.js';
import { element } from '../../../lib/element.js';
import { fillText, useButton } from './floors.js';

// onUse(inkId) when the button is pressed.
export function createDetail({ doc, text, inkName, tierName, onUse }) {
  const detail = element(doc, 'aside', 'gallery-detail', 'gallery-detail');
  detail.hidden = true;
  const bottle = element(doc, 'div', 'gallery-detail-bottle', 'gallery-detail-bottle');
  const tier = element(doc, 'div', 'gallery-detail-tier', 'gallery-detail-tier');
  const name = element(doc, 'h3', 'gallery-detail-name', 'gallery-detail-name');
  const fill = element(doc, 'p', 'gallery-detail-fill', 'gallery-detail-fill');
  const lifetime = element(doc, 'p', 'gallery-detail-lifetime', 'gallery-detail-lifetime');
  const worksTitle = element(doc, 'h4', 'gallery-detail-works-title');
  const works = element(doc, 'ul', 'gallery-detail-works', 'gallery-detail-works');
  const use = element(doc, 'button', 'gallery-use', 'gallery-use');
  use.type = 'button';
  detail.append(bottle, tier, name, fill, lifetime, worksTitle, works, use);

  let shown = null;
  let pictureOf = null; // the ink the 2D picture in the box shows

  use.addEventListener('click', () => {
    if (shown && !use.disabled) onUse(shown.inkId);
  });

  // The 2D bottle in the box, kept while the ink stays.
  function show2D() {
    if (!shown) return;
    let picture = pictureOf === shown.inkId ? bottle.querySelector?.('svg') : null;
    if (!picture) {
      picture = inkBottle(INK_BY_ID[shown.inkId], doc);
      bottle.replaceChildren(...(picture ? [picture] : []));
      pictureOf = shown.inkId;
    }
    updateBottleFallback(picture, bottleVisual(shown));
  }

  function render() {
    if (!shown) {
      detail.hidden = true;
      return;
    }
    const ink = INK_BY_ID[shown.inkId];
    detail.hidden = false;
    detail.dataset.ink = ink.id;
    tier.textContent = `T${ink.tier} · ${tierName(ink.tier)}`;
    tier.style.setProperty('color', TIER_META[ink.tier]?.color ?? '');
    name.textContent = inkName(ink.id);
    name.style.setProperty('color', ink.base);
    const line = fillText(shown);
    fill.textContent = text(line.key, line.vars);
    lifetime.textContent = text('galleryLifetime', { emptied: shown.emptiedCount });
    worksTitle.textContent = text('galleryWorks');
    const items = shown.works.map((work) => {
      const item = element(doc, 'li', 'gallery-detail-work');
      item.textContent = work;
      return item;
    });
    if (items.length === 0) {
      const none = element(doc, 'li', 'gallery-detail-no-works');
      none.textContent = text('galleryNoWorks');
      items.push(none);
    }
    works.replaceChildren(...items);
    const button = useButton(shown);
    use.textContent = text(button.key);
    use.disabled = button.disabled;
  }

  return Object.freeze({
    element: detail,
    bottleBox: bottle,
    // row: the selected gallery row, or null to close the detail.
    show(row) {
      shown = row;
      render();
    },
    show2D,
    // The box now holds something else (the spotlight).
    forgetPicture() {
      pictureOf = null;
    },
    relocalize: render,
    get row() {
      return shown;
    },
  });
}
