// Escape leaves the giant tank's full screen, unless the key belongs to
// something else: a modal dialog, a text field, the canvas or a list box.
import { isTextEntry } from '../../lib/text-entry.js';

function ownsKeys(target) {
  for (let node = target; node && typeof node === 'object'; node = node.parentElement) {
    const tag = typeof node.tagName === 'string' ? node.tagName.toUpperCase() : '';
    if (tag === 'CANVAS') return true;
    if (typeof node.getAttribute === 'function' && node.getAttribute('role') === 'listbox') return true;
  }
  return isTextEntry(target);
}

// event: {key, repeat, target}; state: the accepted tank state.
export function escapeLeavesFullscreen(event, state, dialogOpen) {
  if (event?.key !== 'Escape' || event.repeat === true || dialogOpen) return false;
  if (state?.tier !== 'wallpaper' || state.attached === true || state.coverage !== 'fullscreen') return false;
  return !ownsKeys(event.target);
}
