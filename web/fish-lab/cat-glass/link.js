// The cat as the glass sees it: whether the mini tank is attached, the last
// peer record (or a pretend one from the test hooks) and the side the fish
// play at, taken only when the controller says so.
import { peerSide } from './rules.js';

export function createLink({ now }) {
  let attached = false;
  let peer = null;
  let mock = false;
  let side = null;

  return Object.freeze({
    attached: () => attached,
    mock: () => mock,
    side: () => side,
    catRect: () => peer?.catRect,
    sandbox: () => !!peer?.devSandbox,
    catEvent: () => peer?.catEvent,
    // The side the peer asks for now, or null.
    wantedSide: () => peerSide(peer, attached, mock, now()),
    takeSide(next) {
      side = next;
    },
    // True when it changed; detaching forgets the peer.
    setAttached(on) {
      const want = Boolean(on);
      if (want === attached) return false;
      attached = want;
      if (!want) {
        peer = null;
        mock = false;
      }
      return true;
    },
    // True when a peer record is held.
    receive(record) {
      peer = record && typeof record === 'object' ? record : null;
      mock = false;
      return !!peer;
    },
    pretend(record) {
      attached = true;
      peer = record;
      mock = true;
    },
    dropPretend() {
      peer = null;
      mock = false;
    },
  });
}
