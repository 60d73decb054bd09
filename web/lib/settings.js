// The host's settings as the pages read them: the version and the maker's
// service origins. Every value is a string, "" when unset or when there is
// no host (a plain browser); an empty origin means no request at all, never
// one to our own origin.
const NAMES = Object.freeze(['version', 'serviceOrigin', 'siteOrigin']);

export function readSettings(host = globalThis.native) {
  const given = host?.settings;
  const settings = {};
  for (const name of NAMES) {
    const value = given !== null && typeof given === 'object' ? given[name] : undefined;
    settings[name] = typeof value === 'string' ? value : '';
  }
  return Object.freeze(settings);
}

// The build's version, for the one case of a host that reports none: the
// pages compare and show this then.
export const FALLBACK_VERSION = '0.1.2';

export const pageVersion = (settings = readSettings()) =>
  typeof settings?.version === 'string' && settings.version !== '' ? settings.version : FALLBACK_VERSION;
