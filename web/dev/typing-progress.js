// Development page for the key-counting checks: reports the vault's typing
// progress through the console at start and after every vault change.
const host = globalThis.native;
const out = document.getElementById('out');

function report(text) {
  console.log(`marevo typing-progress ${text}`);
  out.textContent += `${text}\n`;
}

async function readProgress() {
  try {
    const view = await host.invoke('vault_get_state', {});
    report(String(view.typing_progress));
  } catch (error) {
    report(`error ${String(error)}`);
  }
}

if (host) {
  host.listen('vault-progress-changed', readProgress).then(readProgress, (error) => report(`error ${String(error)}`));
} else {
  report('error no host');
}
