// The raid service client and what both windows share of the raid: the
// identity, the service base, the cat's status, the cat-away mirror, the
// sync state, the notices' texts and the first-day rule. The parts live in
// fish-raid-client/.
export { createFishRaidClient, HEARTBEAT_MS } from './fish-raid-client/client.js';
export { fishName, friendName, raidCopy, raidLanguage, textsOf } from './fish-raid-client/strings.js';
export { isFirstDayHighlight } from './fish-raid-client/first-day.js';
export { loadRaidIdentity, sharedRaidIdentity, CODE_ALPHABET } from './fish-raid-client/identity.js';
export { resolveRaidApiBase } from './fish-raid-client/api-base.js';
export { readCatStatus } from './fish-raid-client/cat-status.js';
export { createCatAwayMirror } from './fish-raid-client/cat-away.js';
export { readSyncState } from './fish-raid-client/sync-state.js';
export { raidNoticeTexts } from './fish-raid-client/notices.js';
