// One row per catalog ink for the ink gallery: what is left, what was used,
// how many bottles were emptied and which of the user's works hold it.
import { INK_CATALOG, migrateInkBag, normalizeInkId } from '../ink-catalog.js';
import { isRecord } from '../../lib/record.js';

function inksOfWork(work) {
  const ids = new Set();
  const byInk = isRecord(work?.inkStats?.byInk) ? work.inkStats.byInk : {};
  for (const key of Object.keys(byInk)) if (normalizeInkId(key)) ids.add(normalizeInkId(key));
  for (const key of Object.keys(isRecord(work?.fx) ? work.fx : {})) if (normalizeInkId(key)) ids.add(normalizeInkId(key));
  return ids;
}

// bag and consumed: {ink id: pixels}; unlocked: a Set of ink ids; works:
// the drawn fish and plants as read from their stores.
export function galleryRows({ bag = {}, consumed = {}, unlocked = new Set(), works = [] }) {
  const capacity = INK_CATALOG.bottleCapacity;
  const used = migrateInkBag(consumed);
  const held = migrateInkBag(bag);
  const inksByWork = works.map((work) => ({ name: work.name, inks: inksOfWork(work) }));
  return INK_CATALOG.inks.map((ink) => {
    const remainingPixels = held[ink.id] ?? 0;
    const consumedPixels = used[ink.id] ?? 0;
    const owned = unlocked.has(ink.id);
    const emptied = Math.floor(consumedPixels / capacity);
    const lastOne = owned && remainingPixels === 0 && consumedPixels > 0 ? 1 : 0;
    return {
      inkId: ink.id,
      unlocked: owned,
      remainingPixels,
      consumedPixels,
      emptiedCount: Math.max(emptied, lastOne),
      works: inksByWork.filter((w) => w.inks.has(ink.id)).map((w) => w.name),
    };
  });
}

// Adds a save's spent ink to a ledger record (as stored: {ink id: pixels}).
export function addToLedger(ledger, spent) {
  const out = migrateInkBag(ledger);
  for (const [id, amount] of Object.entries(migrateInkBag(spent))) out[id] = (out[id] ?? 0) + amount;
  return out;
}
