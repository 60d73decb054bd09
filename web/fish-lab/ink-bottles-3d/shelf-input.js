// The shelf's pointer and keys. A click (a press that moved at most a few
// pixels) picks a bottle; dragging turns the selected one; Enter selects,
// arrows and Escape only move the view.
const DRAG_THRESHOLD = 2;
const DRAG_TURN = 0.016;

// shelf: {pick(event) -> slot index or -1, choose(index, tell), turn(angle),
// selected() -> index, count() -> slots, neighbour(key) -> index}.
export function createShelfInput(canvas, shelf) {
  let press = null;
  const onPointerDown = (event) => {
    press = { x: event.clientX, last: event.clientX, dragging: false };
  };
  const onPointerMove = (event) => {
    if (!press) return;
    if (!press.dragging && Math.abs(event.clientX - press.x) > DRAG_THRESHOLD) press.dragging = true;
    if (press.dragging && shelf.selected() >= 0) shelf.turn((event.clientX - press.last) * DRAG_TURN);
    press.last = event.clientX;
  };
  const onPointerUp = (event) => {
    if (press && !press.dragging) {
      const index = shelf.pick(event);
      if (index >= 0) shelf.choose(index, true);
    }
    press = null;
  };
  const onKey = (event) => {
    const selected = shelf.selected();
    if (event.key === 'Escape') shelf.choose(-1, false);
    else if (event.key === 'Enter') shelf.choose(selected >= 0 ? selected : shelf.count() ? 0 : -1, true);
    else if (event.key.startsWith('Arrow')) shelf.choose(shelf.neighbour(event.key), false);
    else return;
    event.preventDefault();
  };
  const listeners = [
    ['pointerdown', onPointerDown],
    ['pointermove', onPointerMove],
    ['pointerup', onPointerUp],
    ['keydown', onKey],
  ];
  for (const [type, fn] of listeners) canvas.addEventListener(type, fn);

  return {
    dragging: () => press?.dragging === true,
    dispose() {
      for (const [type, fn] of listeners) canvas.removeEventListener(type, fn);
    },
  };
}
