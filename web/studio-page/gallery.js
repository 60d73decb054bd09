// The ink gallery tab. This stand-in shows an empty section and does
// nothing; the gallery itself replaces it.
export function mountGallery() {
  return Object.freeze({
    enter() {},
    leave() {},
    setPaused() {},
    refresh() {},
    relocalize() {},
  });
}
