// The page's account record: frozen, replaced whole on every change, and
// told to every listener; a listener that throws goes to report and the
// others are still told.
export const accountState = (accountId, email, status, minVersion = null) => Object.freeze({ accountId, email, status, minVersion });
export const SIGNED_OUT = accountState(null, null, 'signed-out');
export const EXPIRED = accountState(null, null, 'expired');

export function createAccountRecord(report) {
  let state = SIGNED_OUT;
  const listeners = new Set();

  function tell(listener) {
    try {
      listener(state);
    } catch (error) {
      report(error);
    }
  }

  function publish(next) {
    state = next;
    for (const listener of [...listeners]) tell(listener);
  }

  return {
    get: () => state,
    publish,
    // The same account with another status (and minimum version).
    mark: (status, minVersion = state.minVersion) => publish(accountState(state.accountId, state.email, status, minVersion)),
    subscribe(listener) {
      listeners.add(listener);
      tell(listener);
      return () => listeners.delete(listener);
    },
  };
}
