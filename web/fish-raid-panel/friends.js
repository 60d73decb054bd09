// The friend list of a `listFriends` reply, checked row by row, and the
// rule that decides whether the user's cat may be sent to a friend.
import { DISPATCH_BLOCKS, dispatchBlockText } from './texts.js';

// As many rows as the service's other lists may carry.
export const MAX_FRIENDS = 200;
const MAX_ID = 128;
const MAX_NAME = 200;

const flag = (value) => value === true;

// A row without a usable user id cannot be raided or told apart: it is
// skipped, and the others still show.
function readFriend(row) {
  if (row === null || typeof row !== 'object' || Array.isArray(row)) return null;
  const { userId, displayName, fishCount } = row;
  if (typeof userId !== 'string' || userId === '' || userId.length > MAX_ID) return null;
  return Object.freeze({
    userId,
    displayName: typeof displayName === 'string' ? displayName.slice(0, MAX_NAME) : '',
    online: flag(row.online),
    busy: flag(row.busy),
    canRaid: flag(row.canRaid),
    fishCount: Number.isSafeInteger(fishCount) && fishCount >= 0 ? fishCount : 0,
  });
}

// → the friends of the reply's list, or null when the reply carries none.
export function readFriends(reply) {
  if (reply?.ok !== true || !Array.isArray(reply.friends)) return null;
  const friends = [];
  for (const row of reply.friends) {
    if (friends.length >= MAX_FRIENDS) break;
    const friend = readFriend(row);
    if (friend) friends.push(friend);
  }
  return Object.freeze(friends);
}

// The first reason that keeps the cat at home, or null when it may go.
// `sync`: the tab's sync state ({catOnline, canDispatchToday}); the
// reason's text is in `lang`.
export function dispatchBlock(friend, sync, lang) {
  const holds = {
    friendOffline: !friend.online,
    friendBusy: friend.busy,
    friendProtected: !friend.canRaid,
    catOffline: sync.catOnline !== true,
    noDispatchLeft: sync.canDispatchToday !== true,
  };
  const reason = DISPATCH_BLOCKS.find((name) => holds[name]);
  return reason === undefined ? null : Object.freeze({ reason, text: dispatchBlockText(reason, lang) });
}
