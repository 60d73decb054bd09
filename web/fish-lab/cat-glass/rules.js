// The cat glass's fixed numbers and the checks on what the host sends: the
// peer's freshness and rectangle, and which cat events count.
export const CAT_SIDES = Object.freeze(['front-right', 'left', 'right', 'bottom']);
export const CAT_BODY_WIDTH = 0.4;
// The cat's right paw in its window, as fractions of the window.
export const RIGHT_PAW = Object.freeze({ x0: 48 / 396, x1: 122 / 396, y0: 0.24, y1: 0.48 });
export const SHORT_REST_MS = 8000;
export const LONG_REST_MS = 18000;
export const LONG_REST_SPREAD_MS = 14000;
export const SANDBOX_REST_MS = 1500;
export const SWAT_LEAD_MS = 800;
export const PEER_TTL_MS = 3000;
export const EVENT_TTL_MS = 2000;
// Where a cat stands when the QA hooks play one without a host.
export const MOCK_RECTS = Object.freeze({
  side: Object.freeze([0.86, 0.59, 0.36, 0.4]),
  front: Object.freeze([0.82, 0.81, 0.36, 0.19]),
});
export const PECKS_PER_BOUT = 6;
export const ATTEMPTS_PER_BOUT = 12;
export const GRACE_S = 2.2;
export const MISSED_FOR_LONG_REST = 3;
// How far the cat may move its window during a bout, of its size.
export const CAT_MOVE_LIMIT = 0.12;

export const isCatSide = (side) => CAT_SIDES.includes(side);

// A cat on the right keeps the glass contact at the last peck.
export const rightSide = (side) => side === 'right' || side === 'front-right';

export function fresh(ts, ttl, now) {
  return Number.isFinite(ts) && ts <= now && now - ts <= ttl;
}

// Four finite numbers with a positive width and height; anything else puts
// NaN into glass points, so such a peer counts as none.
export function validCatRect(rect) {
  return Array.isArray(rect) && rect.length === 4 && rect.every(Number.isFinite) && rect[2] > 0 && rect[3] > 0;
}

// The side a peer asks for, or null.
export function peerSide(peer, attached, mock, now) {
  if (!attached || !peer || typeof peer !== 'object') return null;
  if (!mock && !fresh(peer.ts, PEER_TTL_MS, now)) return null;
  if (!isCatSide(peer.catSide) || !validCatRect(peer.catRect)) return null;
  return peer.catSide;
}

// Whether the cat moved its window by more than the limit since `start`.
export function catMoved(start, rect) {
  if (!validCatRect(start) || !validCatRect(rect)) return false;
  const w = start[2];
  const h = start[3];
  return (
    Math.abs(rect[0] - start[0]) > CAT_MOVE_LIMIT * w ||
    Math.abs(rect[2] - start[2]) > CAT_MOVE_LIMIT * w ||
    Math.abs(rect[1] - start[1]) > CAT_MOVE_LIMIT * h ||
    Math.abs(rect[3] - start[3]) > CAT_MOVE_LIMIT * h
  );
}

// A tap or swat newer than `lastSeq` and fresh; an absent contactAt is a
// null one (the event was written at contact).
export function usableEvent(event, lastSeq, mock, now) {
  if (!event || typeof event !== 'object') return false;
  if (event.event !== 'tap' && event.event !== 'swat') return false;
  if (!Number.isSafeInteger(event.seq) || event.seq <= lastSeq) return false;
  if (!mock && !fresh(event.ts, EVENT_TTL_MS, now)) return false;
  return event.contactAt == null || Number.isSafeInteger(event.contactAt);
}

// When the paw meets the glass: a swat written before contact lands a
// moment after its time stamp; a tap acts at once.
export function contactTime(event, mock) {
  if (event.contactAt != null) return event.contactAt;
  const ts = Number.isFinite(event.ts) ? event.ts : 0;
  return event.event === 'swat' && !mock ? ts + SWAT_LEAD_MS : ts;
}

export const finitePair = (p) => (Array.isArray(p) && p.length >= 2 && Number.isFinite(p[0]) && Number.isFinite(p[1]) ? [p[0], p[1]] : null);
