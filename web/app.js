// The tank window's page: asks the host for the tank state and follows its
// changes. A state older than the one shown is dropped.
const host = globalThis.native;
const line = document.getElementById('tank-state');
let shown = null;

function apply(state) {
  if (!state || typeof state !== 'object') return;
  if (shown && typeof state.revision === 'number' && state.revision < shown.revision) return;
  shown = state;
  line.textContent = `${state.tier} · ${state.lightMode} · ${state.coverage}`;
}

if (host) {
  host.invoke('get_tank_state').then(
    (state) => {
      console.log(`marevo tank-state ${JSON.stringify(state)}`);
      apply(state);
    },
    (error) => console.error(`marevo get_tank_state failed: ${error}`),
  );
  host.listen('tank-state-changed', ({ payload }) => apply(payload));
} else {
  line.textContent = 'Marevo';
}
