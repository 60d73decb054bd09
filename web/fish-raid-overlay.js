// The intruder cat that can be dragged off a tank, and how a trophy fish
// is presented. A drag that ends well outside the tank, or that went far
// enough, catches the cat; anything less lets it snap back.
import { friendName, isFirstDayHighlight, raidCopy } from './fish-raid-client.js';

// Degrees of tilt per pixel of sideways drag, and the tilt's limit.
export const TILT_PER_PX = 0.12;
export const MAX_TILT = 18;
// A release this far outside the tank, or a drag this long, catches.
export const CATCH_OUTSIDE_PX = 24;
export const CATCH_DRAG_PX = 64;

export const HIGHLIGHT_GLOW = '#ffd859';

const nameOr = (value, fallback) => (typeof value === 'string' && value !== '' ? value : fallback);

export const tiltFor = (dx) => Math.max(-MAX_TILT, Math.min(MAX_TILT, dx * TILT_PER_PX));

// How far the point (x, y) lies outside `rect` (0 inside or on its edge).
function outsideBy(rect, x, y) {
  return Math.max(0, rect.left - x, x - rect.right, rect.top - y, y - rect.bottom);
}

export function attachIntruderDragCatch({ catEl, tankEl, raid, lang, onCaught }) {
  if (!catEl) return () => {};
  const copy = raidCopy(lang);
  catEl.dataset.raidId = typeof raid?.raidId === 'string' ? raid.raidId : '';
  catEl.title = copy.intruderHint(nameOr(raid?.attackerName, friendName(lang)));
  catEl.style.cursor = 'grab';
  catEl.style.userSelect = 'none';
  catEl.style.webkitUserSelect = 'none';

  let drag = null;
  let caught = false;

  const wouldCatch = (x, y) => {
    const dx = x - drag.x;
    const dy = y - drag.y;
    if (Math.hypot(dx, dy) >= CATCH_DRAG_PX) return true;
    const rect = (tankEl ?? catEl.ownerDocument?.body)?.getBoundingClientRect?.();
    return rect ? outsideBy(rect, x, y) > CATCH_OUTSIDE_PX : false;
  };

  const place = (x, y) => {
    const dx = x - drag.x;
    const dy = y - drag.y;
    catEl.style.transform = `translate(${dx}px, ${dy}px) rotate(${tiltFor(dx)}deg)`;
    catEl.classList.toggle('raid-cat-ready', wouldCatch(x, y));
  };

  function onDown(event) {
    if (caught || drag !== null || (event.pointerType === 'mouse' && event.button !== 0)) return;
    event.preventDefault();
    drag = { id: event.pointerId, x: event.clientX, y: event.clientY, lastX: event.clientX, lastY: event.clientY };
    try {
      catEl.setPointerCapture(event.pointerId);
    } catch {
      // The pointer is gone already; the drag ends with its cancel.
    }
    catEl.classList.add('raid-cat-lifted');
    catEl.style.cursor = 'grabbing';
  }

  function onMove(event) {
    if (drag === null || event.pointerId !== drag.id) return;
    drag.lastX = event.clientX;
    drag.lastY = event.clientY;
    place(event.clientX, event.clientY);
  }

  // A cancel carries no useful position: the last move's is taken.
  function onEnd(event) {
    if (drag === null || event.pointerId !== drag.id) return;
    const x = event.type === 'pointercancel' ? drag.lastX : event.clientX;
    const y = event.type === 'pointercancel' ? drag.lastY : event.clientY;
    const catches = wouldCatch(x, y);
    drag = null;
    catEl.classList.remove('raid-cat-lifted', 'raid-cat-ready');
    catEl.style.cursor = 'grab';
    if (!catches) {
      catEl.style.transform = '';
      return;
    }
    caught = true;
    catEl.classList.add('raid-cat-vanish');
    onCaught?.(raid);
  }

  catEl.addEventListener('pointerdown', onDown);
  catEl.addEventListener('pointermove', onMove);
  catEl.addEventListener('pointerup', onEnd);
  catEl.addEventListener('pointercancel', onEnd);
  return function detach() {
    catEl.removeEventListener('pointerdown', onDown);
    catEl.removeEventListener('pointermove', onMove);
    catEl.removeEventListener('pointerup', onEnd);
    catEl.removeEventListener('pointercancel', onEnd);
    drag = null;
  };
}

// A trophy as the raid tab shows it: it can be returned, never deleted.
export function buildTrophyPresentation(trophy, { lang, now = Date.now() } = {}) {
  const copy = raidCopy(lang);
  const highlighted = isFirstDayHighlight(trophy, now);
  return {
    stolenId: trophy?.stolenId ?? '',
    fishId: trophy?.fishId ?? '',
    badgeText: copy.stolenBadge(nameOr(trophy?.originalOwnerName, friendName(lang))),
    returnButtonText: copy.returnBtn,
    isFirstDayHighlight: highlighted,
    glowColor: highlighted ? HIGHLIGHT_GLOW : null,
    allowDelete: false,
    allowReturn: true,
  };
}
