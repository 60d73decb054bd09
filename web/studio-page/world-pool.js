// The world pool button: opens "/pool/" of the maker's service in the
// user's browser through the host; when the host refuses, the page opens
// it itself. Without a service origin there is nothing to open.
import { readSettings } from '../lib/settings.js';
import { openExternal } from './open-external.js';

export function poolUrl(settings) {
  return settings.serviceOrigin === '' ? null : `${settings.serviceOrigin}/pool/`;
}

export function mountWorldPool({ doc, host, settings = readSettings() }) {
  const button = doc.getElementById('studio-pool');
  const url = poolUrl(settings);
  if (!button) return;
  button.disabled = url === null;
  button.addEventListener('click', () => {
    if (url !== null) openExternal({ host, win: doc.defaultView, url });
  });
}
