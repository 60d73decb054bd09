// Refreshing the tab: the local cat status goes first, so a service out of
// reach does not hide a running cat; then a heartbeat and the friend list.
// Every failure keeps what the tab had.
import { readFriends } from './friends.js';

export function createRefresh({ state, client, catStatus, redraw, stopped }) {
  return async function refresh() {
    try {
      state.sync.catOnline = (await catStatus()).catOnline === true;
    } catch {
      // The cat counts as away.
    }
    try {
      await client.heartbeat();
    } catch {
      // The last state stays.
    }
    try {
      const friends = readFriends(await client.listFriends());
      if (friends) state.friends = friends;
    } catch {
      // The last list stays.
    }
    if (!stopped()) redraw();
  };
}
