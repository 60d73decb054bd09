// New likes: each record found in the list takes the listed count when it
// is higher than the one already counted, and the listed name when it had
// none. Likes that went down (moderation) pay nothing until they pass the
// counted number again. The bonus is 150 typing keys a like, at most 900.
export const POOL_KEYS_PER_LIKE = 150;
export const POOL_BONUS_MAX = 900;

export const poolBonusKeys = (likes) => Math.min(POOL_BONUS_MAX, POOL_KEYS_PER_LIKE * likes);

export function tallyPoolLikes(records, rows) {
  const listed = new Map();
  for (const row of rows) if (!listed.has(row.id)) listed.set(row.id, row);
  let total = 0;
  let changed = false;
  const items = [];
  const next = records.map((record) => {
    const row = listed.get(record.id);
    if (!row) return record;
    let entry = record;
    if (entry.name === '' && row.name !== '') entry = { ...entry, name: row.name };
    if (row.likes !== null && row.likes > record.lastLikes) {
      const delta = row.likes - record.lastLikes;
      total = Math.min(Number.MAX_SAFE_INTEGER, total + delta);
      entry = { ...entry, lastLikes: row.likes };
      items.push({ id: entry.id, name: entry.name, delta, likes: row.likes });
    }
    if (entry !== record) changed = true;
    return entry;
  });
  return { records: next, changed, items, totalNewLikes: total, bonusKeys: poolBonusKeys(total) };
}
