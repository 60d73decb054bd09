// Coins and decor packs: coins earned, a pack bought with them, its items
// revealed one by one and the pack closed once all are shown.
import { MAX_COINS, MAX_ITEM_ID, PACK_SIZE, nextIdOf } from '../aquascape.js';
import { DECOR, DECOR_KINDS, RARITIES } from '../decor.js';

export const PACK_PRICE = 500;
export const NOT_ENOUGH_COINS = '鱼币不足。';
export const NO_FREE_IDS = '造景编号已用尽，无法再拆造景包。';

// Upper bounds of r = random × 100 for each rarity but the last.
const RARITY_BELOW = Object.freeze({ common: 62, rare: 88, epic: 98 });

export function rarityFor(r) {
  return RARITIES.find((rarity) => r < (RARITY_BELOW[rarity] ?? Infinity));
}

function pick(list, random) {
  return list[Math.min(list.length - 1, Math.max(0, Math.floor(random() * list.length)))];
}

export function drawPackKind(random) {
  const rarity = rarityFor(random() * 100);
  return pick(
    DECOR_KINDS.filter((kind) => DECOR[kind].rarity === rarity),
    random,
  );
}

// record: the stored record {open(), commit()}; commit(event): the change
// is kept and told.
export function createPacks({ record, random, commit }) {
  return Object.freeze({
    credit(count) {
      if (!Number.isSafeInteger(count) || count <= 0) return false;
      const data = record.open();
      if (data.coins >= MAX_COINS) return false;
      data.coins = Math.min(MAX_COINS, data.coins + count);
      commit('coins');
      return true;
    },
    // → the new pack's ids, or null while a pack is still open; a refusal
    // throws its text and changes nothing.
    buy() {
      const data = record.open();
      if (data.pending) return null;
      if (data.coins < PACK_PRICE) throw new RangeError(NOT_ENOUGH_COINS);
      const first = nextIdOf(data.items);
      // Ids past the maximum would be dropped by the next read, coins and all.
      if (first + PACK_SIZE - 1 > MAX_ITEM_ID) throw new RangeError(NO_FREE_IDS);
      const ids = Array.from({ length: PACK_SIZE }, (_, i) => first + i);
      data.coins -= PACK_PRICE;
      for (const id of ids) data.items.push({ id, kind: drawPackKind(random), pose: null });
      data.pending = { ids, shown: 0 };
      commit('pack');
      return [...ids];
    },
    reveal() {
      const data = record.open();
      if (!data.pending || data.pending.shown >= PACK_SIZE) return false;
      data.pending.shown += 1;
      commit('pack');
      return true;
    },
    finish() {
      const data = record.open();
      if (!data.pending || data.pending.shown < PACK_SIZE) return false;
      data.pending = null;
      commit('pack');
      return true;
    },
  });
}
