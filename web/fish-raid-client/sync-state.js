// The sync state in a heartbeat reply, checked field by field: flags are
// booleans, raids without an id are none, lists keep at most MAX_ROWS rows
// and notices at most MAX_NOTICES.
import { isRecord } from '../lib/record.js';
import { readCount, readId, readName, readNumber, readRows } from './fields.js';

export const MAX_ROWS = 200;
export const MAX_NOTICES = 10;

function readIncomingRaid(raid) {
  if (!isRecord(raid)) return null;
  const raidId = readId(raid.raidId);
  if (raidId === null) return null;
  return { raidId, attackerName: readName(raid.attackerName) };
}

function readOutgoingRaid(raid) {
  if (!isRecord(raid)) return null;
  const raidId = readId(raid.raidId);
  if (raidId === null) return null;
  return {
    raidId,
    defenderName: readName(raid.defenderName),
    startedAt: readNumber(raid.startedAt),
    endsAt: readNumber(raid.endsAt),
    remainingMs: readCount(raid.remainingMs),
  };
}

function readTrophy(trophy) {
  if (!isRecord(trophy)) return null;
  const stolenId = readId(trophy.stolenId);
  if (stolenId === null) return null;
  return {
    stolenId,
    fishId: readId(trophy.fishId) ?? '',
    fishName: readName(trophy.fishName),
    originalOwnerName: readName(trophy.originalOwnerName),
    stolenAt: readNumber(trophy.stolenAt),
    highlightUntil: readNumber(trophy.highlightUntil),
    isFirstDayHighlight: trophy.isFirstDayHighlight === true,
    // Every trophy can go back; only the service can say otherwise.
    canReturn: trophy.canReturn !== false,
  };
}

function readMissingFish(fish) {
  if (!isRecord(fish)) return null;
  const fishId = readId(fish.fishId) ?? '';
  const fishName = readName(fish.fishName);
  if (fishId === '' && fishName === '') return null;
  return { fishId, fishName, holderName: readName(fish.holderName) };
}

function readNotice(notice) {
  if (!isRecord(notice) || typeof notice.type !== 'string' || notice.type === '' || notice.type.length > 64) return null;
  return {
    type: notice.type,
    attackerName: readName(notice.attackerName),
    defenderName: readName(notice.defenderName),
    holderName: readName(notice.holderName),
    fishName: readName(notice.fishName),
  };
}

export function readSyncState(reply) {
  const given = isRecord(reply) ? reply : {};
  return {
    catOnline: given.catOnline === true,
    canDispatchToday: given.canDispatchToday === true,
    incomingRaid: readIncomingRaid(given.incomingRaid),
    outgoingRaid: readOutgoingRaid(given.outgoingRaid),
    heldTrophies: readRows(given.heldTrophies, readTrophy, MAX_ROWS),
    missingFish: readRows(given.missingFish, readMissingFish, MAX_ROWS),
    notices: readRows(given.notices, readNotice, MAX_NOTICES),
  };
}

// A friend row of the friend list; one without a user id is dropped.
export function readFriend(friend) {
  if (!isRecord(friend)) return null;
  const userId = readId(friend.userId);
  if (userId === null) return null;
  return {
    userId,
    displayName: readName(friend.displayName),
    online: friend.online === true,
    busy: friend.busy === true,
    canRaid: friend.canRaid === true,
    fishCount: readCount(friend.fishCount),
  };
}

// The raid a started raid answers, or null without an id.
export function readStartedRaid(raid) {
  if (!isRecord(raid)) return null;
  const raidId = readId(raid.raidId);
  if (raidId === null) return null;
  return { raidId, defenderName: readName(raid.defenderName), startedAt: readNumber(raid.startedAt), endsAt: readNumber(raid.endsAt) };
}
