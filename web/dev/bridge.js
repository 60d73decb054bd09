// Development page for checking the command bridge: a test drives it
// through the functions on `window.bridgeCheck`.
const host = globalThis.native;
const log = document.getElementById('log');
const events = [];

function note(text) {
  log.textContent += `${text}\n`;
}

async function call(name, args) {
  try {
    return { ok: true, value: await host.invoke(name, args) };
  } catch (error) {
    return { ok: false, error };
  }
}

async function listen(event) {
  return host.listen(event, ({ payload }) => events.push([event, payload]));
}

// Adds an inline script at run time; the page policy must refuse it.
function tryInlineScript() {
  window.bridgeInjected = false;
  const script = document.createElement('script');
  script.textContent = 'window.bridgeInjected = true;';
  document.head.appendChild(script);
  return window.bridgeInjected;
}

window.bridgeCheck = Object.freeze({ hasHost: Boolean(host), call, listen, events, tryInlineScript });
note(host ? 'host present' : 'no host');
