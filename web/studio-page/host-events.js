// The host's events the studio listens to besides the session's
// "studio-sync", and the order of the first questions: every listener is
// registered before anything is asked (see listenThenAsk), so nothing the
// host sends around the answers is missed.
export const STUDIO_EVENTS = Object.freeze([
  'language-changed',
  'vault-progress-changed',
  'tank-state-changed',
  'onboarding-replay',
  'autostart-path-warning',
  'studio-select-decor',
]);

// steps: the page's answers to each event, by name, and `ask`, the first
// questions in their order; a missing handler is an error of the page.
export function studioEventTable(handlers) {
  const table = {};
  for (const name of STUDIO_EVENTS) {
    if (typeof handlers[name] !== 'function') throw new Error(`no handler for ${name}`);
    table[name] = handlers[name];
  }
  return Object.freeze(table);
}
