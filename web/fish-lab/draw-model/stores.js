// The stores of drawn fish and drawn plants. Every change re-reads the
// stored record, so two windows never write from stale copies, and keeps
// the entries this build does not show exactly as they were stored.
//
// With the host (vault given) the ink lives in the vault and a save pays
// through its debit after the work is stored; in a plain browser the
// preview keeps its ink bag in the drawn-fish record and a save charges it
// in the same write.
import { INK_CATALOG, migrateInkBag } from '../ink-catalog.js';
import { M22_SAVE, M24_PLANT_SAVE, MAX_FISH, MAX_PLANTS } from './limits.js';
import { claimPreviewDaily, openPreviewPack, randomBelow } from './preview-wallet.js';
import { drawStateOf, parseRecord, splitDrawFish, splitWorks, validateDrawFish, validateDrawPlant } from './records.js';

export const FISH_LIMIT_REACHED = '最多保存 20 条自画鱼，请先删除一条。';
export const PLANT_LIMIT_REACHED = '最多保存 20 株自画水草，请先删除一株。';
export const BAG_TOO_SMALL = '背包墨水不足，未保存也未扣墨。可撤销部分笔划后再试。';

const DEFAULT_POSE = Object.freeze({ x: 0, z: 0, yaw: 0, scale: 1 });

// The art is what a debit pays for: a flag changed meanwhile by another
// window leaves the work unpaid, a new save of it does not.
const sameArt = (entry, work) => entry?.png === work.png && entry?.inkMap === work.inkMap;

// Until the vault has taken the page's earlier ink bag, that bag stays in
// the record, whatever else the host writes there.
function vaultTookBag(vault) {
  const view = typeof vault === 'function' ? vault() : vault;
  return view !== null && typeof view === 'object' && view.brush_bag_migrated === true;
}

// The last record text a store parsed, with the parse and the works split
// from it. Both are answers of the text alone, so the same text read again
// (a save after the list's read) takes them as they are instead of checking
// every stored picture once more. Callers never change them.
function lastParsed(splitOf) {
  let last = { text: undefined, record: null, split: null };
  return (text) => {
    if (text !== last.text) {
      const record = parseRecord(text);
      last = { text, record, split: splitOf(record) };
    }
    return last;
  };
}

function writeOrRemove(storage, key, text) {
  if (text === null) storage.removeItem(key);
  else storage.setItem(key, text);
}

// Checks the spent ink of a save; with a bag, also that the bag holds it,
// and answers the bag after the charge.
function chargeBag(spent, bag) {
  const left = bag ? { ...bag } : null;
  for (const { id } of INK_CATALOG.inks) {
    const amount = spent?.[id] ?? 0;
    if (typeof amount !== 'number' || !Number.isFinite(amount) || amount < 0) throw new RangeError(BAG_TOO_SMALL);
    if (!left || amount === 0) continue;
    if (amount > (left[id] ?? 0)) throw new RangeError(BAG_TOO_SMALL);
    left[id] -= amount;
    if (!(left[id] > 1e-9)) delete left[id];
  }
  return left;
}

// The stored list with one work put in: in the place of its earlier entry,
// or at the end; other entries of the same id go.
function putWork(split, work) {
  const place = split.works.findIndex((w) => w.id === work.id);
  const at = place >= 0 ? split.shownAt[place] : -1;
  const list = split.entries.filter((entry, i) => i === at || entry?.id !== work.id);
  if (at < 0) list.push(work);
  else list[list.indexOf(split.entries[at])] = work;
  return list;
}

// After a failed debit: the previous text when nothing was written since,
// else the current record with only this work undone.
function undoWork(storage, key, before, written, work, listOf, withList) {
  const now = storage.getItem(key);
  if (now === written) return writeOrRemove(storage, key, before);
  const record = parseRecord(now);
  const list = listOf(record);
  const at = list.findIndex((entry) => entry?.id === work.id);
  if (at < 0 || !sameArt(list[at], work)) return;
  const old = listOf(parseRecord(before)).find((entry) => entry?.id === work.id);
  const next = old === undefined ? list.filter((_, i) => i !== at) : list.map((entry, i) => (i === at ? old : entry));
  storage.setItem(key, JSON.stringify(withList(record, next)));
}

async function payAfterWrite(storage, key, before, written, debit, work, listOf, withList) {
  try {
    await debit();
  } catch (error) {
    undoWork(storage, key, before, written, work, listOf, withList);
    throw error;
  }
}

export function createDrawStore(storage, onChange = () => {}, { vault = null, random = randomBelow } = {}) {
  const preview = !vault;
  const fishOf = (record) => (Array.isArray(record.fish) ? record.fish : []);

  // With the host the record holds the fish, and the earlier bag until the
  // vault has it; the preview keeps its whole ink state beside them.
  function recordWith(record, fish, bag = record.bag) {
    if (preview) return { ...record, bag: bag ?? {}, fish };
    if (record.bag !== undefined && !vaultTookBag(vault)) return { fish, bag: record.bag };
    return { fish };
  }

  const parsed = lastParsed(splitDrawFish);
  const read = () => {
    const { record, split } = parsed(storage.getItem(M22_SAVE));
    return drawStateOf(record, [...split.works]);
  };

  async function save(value, spent = {}, debit = null) {
    const before = storage.getItem(M22_SAVE);
    const { record, split } = parsed(before);
    const known = split.works.find((w) => w.id === value?.id);
    const fish = validateDrawFish({ ...value, inTank: known ? known.inTank : true });
    if (!known && split.works.length >= MAX_FISH) throw new RangeError(FISH_LIMIT_REACHED);
    const bag = chargeBag(spent, preview ? migrateInkBag(record.bag) : null);
    const text = JSON.stringify(recordWith(record, putWork(split, fish), bag ?? undefined));
    storage.setItem(M22_SAVE, text);
    if (debit) await payAfterWrite(storage, M22_SAVE, before, text, debit, fish, fishOf, recordWith);
    onChange('draw');
    return fish;
  }

  function change(edit) {
    const record = parseRecord(storage.getItem(M22_SAVE));
    const list = edit(record, splitDrawFish(record));
    if (!list) return false;
    storage.setItem(M22_SAVE, JSON.stringify(recordWith(record, list)));
    onChange('draw');
    return true;
  }

  const setInTank = (id, flag) =>
    change((record, split) => {
      const work = split.works.find((w) => w.id === id);
      return work ? putWork(split, { ...work, inTank: flag === true }) : null;
    });

  const remove = (id) =>
    change((record) => {
      const list = fishOf(record);
      const next = list.filter((entry) => entry?.id !== id);
      return next.length === list.length ? null : next;
    });

  if (!preview) return { read, save, setInTank, remove };

  // The preview's own pack openings and daily pack.
  function roll(starter = false) {
    const { record, drawn } = openPreviewPack(parseRecord(storage.getItem(M22_SAVE)), starter === true, random);
    storage.setItem(M22_SAVE, JSON.stringify(record));
    onChange('draw');
    return drawn;
  }

  function claimDaily() {
    storage.setItem(M22_SAVE, JSON.stringify(claimPreviewDaily(parseRecord(storage.getItem(M22_SAVE)))));
    onChange('draw');
    return { claimed: true };
  }

  return { read, save, setInTank, remove, roll, claimDaily };
}

export function createPlantStore(storage, onChange = () => {}, { vault = null, now = Date.now } = {}) {
  const preview = !vault;
  const itemsOf = (record) => (record.version === 1 && Array.isArray(record.items) ? record.items : []);
  const recordWith = (record, items) => ({ ...record, version: 1, items });
  const splitOf = (record) => splitWorks(itemsOf(record), validateDrawPlant, MAX_PLANTS);
  const parsed = lastParsed(splitOf);

  // As readPlantState: another version reads as empty.
  const read = () => ({ version: 1, items: [...parsed(storage.getItem(M24_PLANT_SAVE)).split.works] });

  async function save(value, spent = {}, debit = null) {
    const before = storage.getItem(M24_PLANT_SAVE);
    const { record, split } = parsed(before);
    const known = split.works.find((w) => w.id === value?.id);
    const placed = known ? { inTank: known.inTank, pose: known.pose } : { inTank: true, pose: value?.pose ?? DEFAULT_POSE };
    const plant = validateDrawPlant({ ...value, ...placed, updatedAt: now() });
    if (!known && split.works.length >= MAX_PLANTS) throw new RangeError(PLANT_LIMIT_REACHED);
    const fishBefore = preview ? storage.getItem(M22_SAVE) : null;
    const fishRecord = parseRecord(fishBefore);
    const bag = chargeBag(spent, preview ? migrateInkBag(fishRecord.bag) : null);
    const text = JSON.stringify(recordWith(record, putWork(split, plant)));
    storage.setItem(M24_PLANT_SAVE, text);
    if (debit) {
      await payAfterWrite(storage, M24_PLANT_SAVE, before, text, debit, plant, itemsOf, recordWith);
    } else if (preview) {
      try {
        storage.setItem(M22_SAVE, JSON.stringify({ ...fishRecord, bag }));
      } catch (error) {
        writeOrRemove(storage, M24_PLANT_SAVE, before);
        throw error;
      }
    }
    onChange('draw-plant');
    return plant;
  }

  function change(edit) {
    const record = parseRecord(storage.getItem(M24_PLANT_SAVE));
    const list = edit(record, splitOf(record));
    if (!list) return false;
    storage.setItem(M24_PLANT_SAVE, JSON.stringify(recordWith(record, list)));
    onChange('draw-plant');
    return true;
  }

  const setInTank = (id, flag) =>
    change((record, split) => {
      const work = split.works.find((w) => w.id === id);
      return work ? putWork(split, { ...work, inTank: flag === true, updatedAt: now() }) : null;
    });

  const remove = (id) =>
    change((record) => {
      const list = itemsOf(record);
      const next = list.filter((entry) => entry?.id !== id);
      return next.length === list.length ? null : next;
    });

  return { read, save, setInTank, remove };
}
