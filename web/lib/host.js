// The page's side of the host bridge. Inside the program the shell gives
// every page `native` { invoke(name, args), listen(event, handler) }; in a
// plain browser there is none and each page runs on its own. `native` is
// read when used, never at import, so node can import this module.

// The bridge, or null in a plain browser.
export function hostApi() {
  const api = globalThis.native;
  return api && typeof api.invoke === 'function' ? api : null;
}

export const hasHost = () => hostApi() !== null;

// A host command. Always a promise: without a host, or when the call
// throws, it rejects.
export function invoke(name, args = {}) {
  const api = hostApi();
  if (!api) return Promise.reject(new Error(`host unavailable: ${name}`));
  try {
    return Promise.resolve(api.invoke(name, args));
  } catch (error) {
    return Promise.reject(error);
  }
}

// The one host handle every part of a page is given: the commands and the
// window drag of the studio, or null in a plain browser. Parts test it for
// null rather than asking the bridge themselves.
export function hostHandle() {
  const api = hostApi();
  if (!api) return null;
  return Object.freeze({
    invoke,
    startDragging: () => (typeof api.startDragging === 'function' ? api.startDragging() : undefined),
  });
}

// Runs work(...args) so that neither a throw nor a rejection escapes: both
// go to fail. The promise settles with the result, or undefined after a
// failure; it never rejects.
export function guarded(fail, work, ...args) {
  const failed = (error) => {
    fail(error);
    return undefined;
  };
  try {
    return Promise.resolve(work(...args)).then(undefined, failed);
  } catch (error) {
    return Promise.resolve(failed(error));
  }
}

// Listens to every event of `events` ({ event: handle(payload) }), each
// handler guarded. Resolves once every listen has settled; a listen that
// fails goes to fail and the rest still listen.
export function listenAll(events, fail) {
  const api = hostApi();
  const listen = (event, handle) => api.listen(event, (message) => guarded(fail, handle, message?.payload));
  return Promise.all(Object.entries(events).map(([event, handle]) => guarded(fail, listen, event, handle))).then(() => undefined);
}

// A page's start with the host: every listener first, and only then ask()
// for the state, so nothing the host sends after its answer is missed and
// what it sent before the answer has been heard. Resolves when ask has; a
// failure of either goes to fail.
export function listenThenAsk(events, ask, fail) {
  return listenAll(events, fail).then(() => guarded(fail, ask));
}
