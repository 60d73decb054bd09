// The page's visibility under the test's hand, as minimising the window
// would turn it: an init script that makes window.setVisibility("hidden")
// turn it and fire the event.
export function installVisibility() {
  let state = 'visible';
  Object.defineProperty(Document.prototype, 'visibilityState', { configurable: true, get: () => state });
  Object.defineProperty(Document.prototype, 'hidden', { configurable: true, get: () => state === 'hidden' });
  window.setVisibility = (next) => {
    state = next;
    document.dispatchEvent(new Event('visibilitychange'));
  };
}
