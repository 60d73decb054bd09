// Opens a page of the maker's service or site in the user's browser: through
// the host when there is one, and when the host refuses (or is absent) in a
// new browsing context of the page's own, cut off from this one.
export function openExternal({ host, win, url }) {
  const openHere = () => {
    try {
      win?.open(url, '_blank', 'noopener,noreferrer');
    } catch {
      // Nothing more can be done for this click.
    }
  };
  if (host === null) {
    openHere();
    return;
  }
  Promise.resolve()
    .then(() => host.invoke('open_external_url', { url }))
    .then(undefined, openHere);
}
