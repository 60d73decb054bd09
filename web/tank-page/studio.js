// Opening the studio: through the host, or as a popup window of a plain
// browser, with the item to select.
import { invoke } from '../studio-session.js';

const STUDIO_POPUP = Object.freeze({ url: 'panel.html', name: 'marevo-studio', features: 'popup,width=820,height=760,resizable=yes' });

export function openStudio(page, selected = null) {
  const id = selected === null || selected === undefined ? null : String(selected);
  if (page.hasHost) {
    invoke('toggle_studio', { selected: id, force: true }).then(undefined, page.fail);
    return;
  }
  const popup = page.studioPopup;
  if (popup && !popup.closed) {
    if (id !== null) page.session.signal('select', id);
    popup.focus();
    return;
  }
  const url = new URL(STUDIO_POPUP.url, location.href);
  if (id !== null) url.searchParams.set('select', id);
  page.studioPopup = window.open(url.href, STUDIO_POPUP.name, STUDIO_POPUP.features);
}
