// What the page does as its window comes and goes: the 3D views stop while
// it is hidden, blurred (with the host) or being minimised, the cat poll
// follows the visibility, and Escape leaves the giant tank's full screen.
import { escapeLeavesFullscreen } from './escape-key.js';

function modalOpen(doc) {
  try {
    return doc.querySelector('dialog:modal') !== null;
  } catch {
    return doc.querySelector('dialog[open]') !== null;
  }
}

// host: the page's host handle, or null in a plain browser; views: the
// view pause; catPoll: null in a plain browser; tank() the
// accepted tank state; leaveFullscreen() asks the host to leave it.
export function watchWindow({ doc, win, host, views, catPoll, tank, leaveFullscreen }) {
  // Minimising or hiding ends when the window is seen or focused again.
  doc.addEventListener('visibilitychange', () => {
    const hidden = doc.visibilityState === 'hidden';
    views.set(hidden ? { hidden } : { hidden, leaving: false });
    catPoll?.visibilityChanged();
  });
  if (host !== null) {
    win.addEventListener('blur', () => views.set({ blurred: true }));
    win.addEventListener('focus', () => views.set({ blurred: false, leaving: false }));
  } else win.addEventListener('focus', () => views.set({ leaving: false }));

  doc.addEventListener('keydown', (event) => {
    if (host === null || !escapeLeavesFullscreen(event, tank(), modalOpen(doc))) return;
    event.preventDefault();
    leaveFullscreen();
  });
}
