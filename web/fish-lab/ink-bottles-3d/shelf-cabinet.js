// What stands in the shelf's cabinet: the back wall, a board per shelf,
// every bottle of the chosen tiers with its brass plate and, unless locked,
// the glow under it. Rebuilt whole when the rows or the tiers change.
import * as THREE from 'three';
import { createBottle } from './bottle.js';
import { LEAST_WIDTH, emptyPlateTexts, filterOf, fittedShelfLayout, plateTexts } from './shelf-layout.js';
import { createShelfProps } from './shelf-props.js';

// How far below a shelf its plates reach.
const PLATE_DROP = 0.55;

// onModelChanged(): a bottle's model arrived and the view must draw again.
export function createShelfCabinet(doc, onModelChanged) {
  const group = new THREE.Group();
  let props = null;
  let layout = { items: [], width: 1, height: 1 };
  let slots = []; // {item, bottle, pickables}

  function clear() {
    for (const slot of slots) slot.bottle.dispose();
    slots = [];
    group.clear();
    props?.dispose();
  }

  function placeItem(item, index, language) {
    const bottle = createBottle(item.ink, { ...item.visual, quality: 'hero' });
    bottle.group.position.set(item.x, item.y, 0);
    bottle.group.scale.setScalar(item.scale);
    bottle.group.rotation.y = item.turn;
    bottle.group.addEventListener('model-changed', () => onModelChanged());
    const plate = props.plate(plateTexts(item.ink, language));
    plate.position.set(item.x, item.y - 0.3, 0.75);
    const pickables = [bottle.group, plate];
    group.add(bottle.group, plate);
    if (!item.visual.locked) {
      const glow = props.glow(item.ink.base);
      glow.position.set(item.x, item.y + 0.005, 0);
      group.add(glow);
    }
    for (const p of pickables) p.traverse((o) => (o.userData.slot = index));
    slots.push({ item, bottle, pickables });
  }

  // rows: the gallery's rows; settings: {tierFilter, language}; aspect:
  // the view's, which decides how the shelves are laid out.
  function build(rows, settings, aspect) {
    clear();
    props = createShelfProps(doc);
    layout = fittedShelfLayout(rows, filterOf(settings.tierFilter), aspect);
    const width = Math.max(layout.width, LEAST_WIDTH);
    group.add(props.back(width, layout.height + 4, -layout.height / 2 + 1));
    if (layout.items.length === 0) {
      const plate = props.plate(emptyPlateTexts(settings.language));
      plate.position.set(0, 0.4, 0.75);
      group.add(props.board(width, 0), plate);
    }
    for (const board of layout.boards) group.add(props.board(board.width ?? width, board.y, board.x));
    for (const [index, item] of layout.items.entries()) placeItem(item, index, settings.language);
    // Centred between the top of the tallest bottles on the first shelf
    // (the upper floor's stand taller) and the plates of the last.
    const top = filterOf(settings.tierFilter) === 'high' ? 2.7 : 2.4;
    const bottom = layout.height - layout.rowGap + PLATE_DROP;
    group.position.y = (bottom - top) / 2;
  }

  return {
    group,
    build,
    clear,
    layout: () => layout,
    slots: () => slots,
    indexOf: (inkId) => slots.findIndex((s) => s.item.ink.id === inkId),
  };
}
