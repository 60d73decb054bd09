// What a selection handed over by the tank asks the studio to show.
export const DRAW_SELECTION = '__draw__';

// → {kind: "draw"} | {kind: "decor", id} | null (nothing to show). A string
// of digits names a placed decor item by number; other text names a drawn
// plant or a decor id.
export function readSelection(value) {
  if (value === DRAW_SELECTION) return { kind: 'draw' };
  if (typeof value === 'number') return Number.isSafeInteger(value) && value > 0 ? { kind: 'decor', id: value } : null;
  if (typeof value !== 'string' || value === '') return null;
  if (/^\d+$/.test(value)) {
    const id = Number(value);
    return Number.isSafeInteger(id) && id > 0 ? { kind: 'decor', id } : null;
  }
  return { kind: 'decor', id: value };
}
