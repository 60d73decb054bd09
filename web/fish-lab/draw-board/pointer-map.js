// Where a pointer lands on the board: board pixels from the canvas's shown
// rectangle, kept fractional and inside [0, width) x [0, height).
function inside(value, size) {
  if (!Number.isFinite(value) || value < 0) return 0;
  return value < size ? value : size - size * Number.EPSILON;
}

export function mapPointer(clientX, clientY, rect, width, height) {
  const shownW = rect?.width > 0 ? rect.width : width;
  const shownH = rect?.height > 0 ? rect.height : height;
  return {
    x: inside(((clientX - (rect?.left ?? 0)) * width) / shownW, width),
    y: inside(((clientY - (rect?.top ?? 0)) * height) / shownH, height),
  };
}

// Only the primary button of a pointer starts an action.
export function startsAction(event) {
  return event.button === 0 && event.isPrimary !== false;
}
