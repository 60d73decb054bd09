// The guided first run. This stand-in keeps the banner hidden and does
// nothing; the guide itself replaces it.
export function mountOnboarding({ root } = {}) {
  if (root) root.hidden = true;
  return Object.freeze({
    start() {},
    replay() {},
    fishSaved() {},
    relocalize() {},
    get step() {
      return 0;
    },
  });
}
