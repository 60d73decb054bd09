// The sibling cat as the raid service is told of it: online with its
// profile while the host reads a fresh profile, offline otherwise (no host,
// no profile, a failed command).
import { isRecord } from '../lib/record.js';
import { readName } from './fields.js';

const OFFLINE = Object.freeze({ catOnline: false, catProfile: null });
const MAX_ACCESSORIES = 32;

export async function readCatStatus(invoke) {
  if (typeof invoke !== 'function') return { ...OFFLINE };
  let snapshot;
  try {
    snapshot = await invoke('raid_cat_profile', {});
  } catch {
    return { ...OFFLINE };
  }
  if (!isRecord(snapshot)) return { ...OFFLINE };
  const accessories = Array.isArray(snapshot.accessories)
    ? snapshot.accessories
        .filter((item) => typeof item === 'string' && item !== '')
        .slice(0, MAX_ACCESSORIES)
        .map((item) => readName(item))
    : [];
  return {
    catOnline: true,
    catProfile: { name: readName(snapshot.name, 'Brambel'), skinId: readName(snapshot.skinId), accessories },
  };
}
