// The store's subscribers: each hears every event; one that throws is
// logged and the others still hear it.
export function createListeners() {
  const listeners = new Set();
  return Object.freeze({
    subscribe(listener) {
      if (typeof listener !== 'function') return () => {};
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    emit(event) {
      for (const listener of [...listeners]) {
        try {
          listener(event);
        } catch (error) {
          console.error(error);
        }
      }
    },
  });
}
