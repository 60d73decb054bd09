// The page language: the host's answer [code, overridden] (or a bare code)
// becomes the page's, is kept under "marevo.language" for the other window
// and the next start, and re-localises everything through `changed`.
import { languages, systemLanguage } from '../locale.js';
import { writeStorage } from '../lib/page-storage.js';
import { STORAGE_KEYS } from '../lib/storage-keys.js';

// → {code, overridden} or null for an answer that names no language.
export function readLanguageAnswer(payload) {
  const [code, overridden] = Array.isArray(payload) ? payload : [payload, true];
  if (typeof code !== 'string' || !languages.includes(code)) return null;
  return { code, overridden: overridden === true };
}

// host: the page's host handle, or null in a plain browser;
// changed(code, overridden) re-localises.
export function createLanguage({ host, initial, fail, changed }) {
  let code = initial;

  function apply(payload) {
    const answer = readLanguageAnswer(payload);
    if (!answer) return;
    code = answer.code;
    writeStorage(STORAGE_KEYS.language, code);
    changed(code, answer.overridden);
  }

  // null asks the host to follow the system language again.
  function choose(wanted) {
    if (host !== null)
      return Promise.resolve()
        .then(() => host.invoke('set_language', { code: wanted }))
        .then(apply, fail);
    apply(wanted === null ? [systemLanguage(globalThis.navigator?.language), false] : [wanted, true]);
    return Promise.resolve();
  }

  return Object.freeze({
    apply,
    choose,
    get code() {
      return code;
    },
  });
}
