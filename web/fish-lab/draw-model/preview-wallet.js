// The ink economy of the browser preview, where no vault exists: the same
// pack draw, pity floors and daily pack as the host's vault, kept in the
// drawn-fish record beside the fish.
import { inkWallet, utcInkDay } from '../../game/fx-brushes.js';
import { INK_CATALOG, INKS_BY_TIER, migrateInkBag } from '../ink-catalog.js';

const { bottleCapacity, maxActiveTier, pity, starterTiers, tierWeights, unownedWeightMultiplier } = INK_CATALOG;
const MAX_TIER = maxActiveTier === 0 ? 1 : Math.min(maxActiveTier ?? 7, 7);
// Pity levels in the order their floors are tested.
const FLOORS = [7, 6, 5, 3];

// A uniform integer in 0 .. bound - 1 from the page's cryptographic
// generator, with the rejection step that keeps it uniform.
export function randomBelow(bound) {
  const zone = 2 ** 32 - (2 ** 32 % bound);
  const word = new Uint32Array(1);
  for (;;) {
    globalThis.crypto.getRandomValues(word);
    if (word[0] < zone) return word[0] % bound;
  }
}

function pick(weights, random) {
  const total = weights.reduce((sum, w) => sum + w, 0);
  let r = random(total);
  for (let i = 0; i < weights.length; i++) {
    if (r < weights[i]) return i;
    r -= weights[i];
  }
  throw new RangeError('invalid_brush_roll');
}

// Moves a share of the lower tiers' weight to tiers 6 and 7 as the tier-6
// counter nears its floor.
export function softPity(w, c6) {
  const low = w.slice(0, 5).reduce((a, b) => a + b, 0);
  const high = w[5] + w[6];
  if (low === 0 || high === 0) return w;
  const bonus = Math.min(low, Math.floor(((low + high) * ((c6 - pity.t6SoftStart + 2) * pity.t6SoftStepBps)) / 10000));
  const out = [...w];
  const remainders = [];
  for (let i = 0; i < 5; i++) {
    const scaled = w[i] * (low - bonus);
    out[i] = Math.floor(scaled / low);
    remainders.push([scaled % low, i]);
  }
  const extra = low - bonus - out.slice(0, 5).reduce((a, b) => a + b, 0);
  remainders.sort((a, b) => b[0] - a[0] || a[1] - b[1]);
  for (let k = 0; k < extra; k++) out[remainders[k][1]] += 1;
  const t6extra = Math.floor((w[5] * bonus) / high);
  out[5] += t6extra;
  out[6] += bonus - t6extra;
  return out;
}

function packTier(wallet, random) {
  const floor = FLOORS.find((level) => MAX_TIER >= level && wallet[`t${level}`] >= pity[`t${level}`] - 1) ?? 1;
  let weights = tierWeights.map((w, i) => (i + 1 < floor || i + 1 > MAX_TIER ? 0 : w));
  if (MAX_TIER === 7 && floor === 1 && wallet.t6 + 1 >= pity.t6SoftStart) weights = softPity(weights, wallet.t6);
  return pick(weights, random) + 1;
}

function drawInk(tier, owned, random) {
  const inks = INKS_BY_TIER[tier];
  const weights = inks.map((ink) => (owned.includes(ink.id) ? 1 : unownedWeightMultiplier));
  return inks[pick(weights, random)];
}

// The record after opening a starter pack or a brush pack, and what it gave.
export function openPreviewPack(record, starter, random = randomBelow) {
  const wallet = inkWallet(record);
  const bag = migrateInkBag(record.bag);
  let tier;
  if (starter) {
    if (wallet.starterStep >= starterTiers.length) throw new RangeError('starter_already_opened');
    tier = Math.min(starterTiers[wallet.starterStep], MAX_TIER);
    wallet.starterStep += 1;
  } else {
    if (wallet.brushPacks === 0) throw new RangeError('no_brush_packs');
    tier = packTier(wallet, random);
    wallet.brushPacks -= 1;
    for (const level of FLOORS) {
      if (MAX_TIER < level) continue;
      const key = `t${level}`;
      wallet[key] = tier >= level ? 0 : Math.min(wallet[key] + 1, pity[key] - 1);
    }
  }
  const ink = drawInk(tier, wallet.unlockedInks, random);
  const isNew = !wallet.unlockedInks.includes(ink.id);
  if (isNew) wallet.unlockedInks = [...wallet.unlockedInks, ink.id].sort();
  bag[ink.id] = (bag[ink.id] ?? 0) + bottleCapacity;
  return { record: { ...record, ...wallet, bag }, drawn: { inkId: ink.id, tier, isNew, inkGranted: bottleCapacity } };
}

// The record after claiming today's pack.
export function claimPreviewDaily(record, today = utcInkDay()) {
  const wallet = inkWallet(record);
  if (wallet.dailyLoginDay === today) throw new RangeError('daily_already_claimed');
  return { ...record, ...wallet, bag: migrateInkBag(record.bag), brushPacks: wallet.brushPacks + 1, dailyLoginDay: today };
}
