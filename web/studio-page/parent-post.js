// When the studio runs inside a frame of its own origin, the page around
// it hears of each fish saved into the tank. A parent of another origin
// hears nothing: reading its location throws.
export function postFishSaved(win, id) {
  const parent = win?.parent;
  if (!parent || parent === win) return false;
  try {
    if (parent.location.origin !== win.location.origin) return false;
  } catch {
    return false;
  }
  parent.postMessage({ type: 'marevo-fish-saved', id }, win.location.origin);
  return true;
}
