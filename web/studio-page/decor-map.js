// The studio's decor map. Its panel comes later; until then the page calls
// these hooks where the map must follow the records or a selection.

// The drawn plants changed: the map redraws their pins.
export function redrawDecorMap() {}

// The tank handed over a decor item (a number) or a drawn plant (an id).
export function selectDecorItem() {}
