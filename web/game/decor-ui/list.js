// The list of decor and drawn plants: one row per piece with its icon,
// name and notes, and a button that selects a placed piece or places a
// stored one.
import { DECOR } from '../decor.js';
import { decorIconUrl } from '../decor-icons.js';
import { button, element } from './dom.js';

// names: { text(key), nameOf(entry) }; act(entry) on the row's button.
export function listRow(doc, entry, { text, nameOf }, act) {
  const row = element(doc, 'li', 'decor-row');
  const icon = element(doc, 'img', 'decor-row-icon');
  icon.alt = '';
  icon.src = entry.plant?.png || decorIconUrl(entry.kind);
  const name = element(doc, 'span', 'decor-row-name', nameOf(entry));
  const notes = entry.plant ? [text('drawnPlant'), ...(Object.keys(entry.plant.fx).length > 0 ? [text('glowFx')] : [])] : [text(DECOR[entry.kind].rarity)];
  notes.push(text(entry.pose ? 'inTank' : 'inStorage'));
  const meta = element(doc, 'span', 'decor-row-meta', notes.join(' · '));
  const action = button(doc, 'decor-row-action', () => act(entry));
  action.textContent = text(entry.pose ? 'selectDecor' : 'placeTank');
  row.append(icon, name, meta, action);
  return row;
}

// Plants first, then the decor.
export function renderList(doc, list, view, names, act) {
  list.replaceChildren(...[...view.plants, ...view.decor].map((entry) => listRow(doc, entry, names, act)));
}
