// The tab's copy of the service's sync state.
import { readSyncState } from '../fish-raid-client.js';

const list = (value) => (Array.isArray(value) ? value : []);

// Until the first reply: no cat, a dispatch left, nothing going on.
export const FIRST_SYNC = Object.freeze({
  catOnline: false,
  canDispatchToday: true,
  incomingRaid: null,
  outgoingRaid: null,
  heldTrophies: [],
  missingFish: [],
});

// Flags as booleans, lists never missing, the outgoing raid its own record
// (the countdown rewrites it).
export function panelSync(reply) {
  const sync = readSyncState(reply) ?? {};
  return {
    catOnline: sync.catOnline === true,
    canDispatchToday: sync.canDispatchToday === true,
    incomingRaid: sync.incomingRaid ?? null,
    outgoingRaid: sync.outgoingRaid ? { ...sync.outgoingRaid } : null,
    heldTrophies: list(sync.heldTrophies),
    missingFish: list(sync.missingFish),
  };
}
