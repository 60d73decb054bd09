// Opens a page of the maker's service or site in the user's browser: through
// the host when there is one, and when the host refuses (or is absent) in a
// new browsing context of the page's own, cut off from this one. The host's
// web views open no windows of their own, so a refusal is also told to
// `refused(error)`, for the page to say that nothing opened.
export function openExternal({ host, win, url, refused = () => {} }) {
  const openHere = () => {
    try {
      win?.open(url, '_blank', 'noopener,noreferrer');
    } catch {
      // Nothing more can be done for this click.
    }
  };
  if (host === null) {
    openHere();
    return Promise.resolve();
  }
  return Promise.resolve()
    .then(() => host.invoke('open_external_url', { url }))
    .then(undefined, (error) => {
      openHere();
      refused(error);
    });
}
