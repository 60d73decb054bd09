// The world pool button: opens "/pool/" of the maker's service in the
// user's browser through the host; when the host refuses, the page opens
// it itself, logs the refusal and says the page could not be opened.
// Without a service origin there is nothing to open.
import { readSettings } from '../lib/settings.js';
import { openExternal } from './open-external.js';

export function poolUrl(settings) {
  return settings.serviceOrigin === '' ? null : `${settings.serviceOrigin}/pool/`;
}

// notice(key) shows a status line of the page's texts.
export function mountWorldPool({ doc, host, notice, settings = readSettings(), log = console.error }) {
  const button = doc.getElementById('studio-pool');
  const url = poolUrl(settings);
  if (!button) return;
  button.disabled = url === null;
  const refused = (error) => {
    log('world pool page not opened:', error);
    notice('poolOpenFailed');
  };
  button.addEventListener('click', () => {
    if (url !== null) openExternal({ host, win: doc.defaultView, url, refused });
  });
}
