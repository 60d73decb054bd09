// Development page that runs tank commands one after another and prints
// every answer and every tank-state event to the console, for checks that
// watch the real windows. The commands come from the address:
//   tank-commands.html?run=<URI-encoded JSON [[name, args], …]>
// The step ["pause"] is no command: the run waits there until a key is
// pressed in the page, so a check can look at the windows between steps.
const host = globalThis.native;
const log = document.getElementById('log');

function print(line) {
  console.log(`marevo ${line}`);
  log.textContent += `${line}\n`;
}

function steps() {
  const text = new URLSearchParams(location.search).get('run');
  if (!text) return [];
  const parsed = JSON.parse(text);
  if (!Array.isArray(parsed)) throw new Error('run must be an array of [name, args]');
  return parsed.map((step) => (Array.isArray(step) ? step : [step, {}]));
}

async function main() {
  if (!host) {
    print('tank-commands no host');
    return;
  }
  await host.listen('tank-state-changed', ({ payload }) => print(`tank-event ${JSON.stringify(payload)}`));
  const list = steps();
  for (const [index, [name, args]] of list.entries()) {
    if (name === 'pause') {
      const pressed = new Promise((done) => window.addEventListener('keydown', done, { once: true }));
      print(`tank-commands paused ${index}`);
      await pressed;
      print(`tank-command ${index} pause ok null`);
      continue;
    }
    try {
      const value = await host.invoke(name, args ?? {});
      print(`tank-command ${index} ${name} ok ${JSON.stringify(value)}`);
    } catch (error) {
      print(`tank-command ${index} ${name} error ${JSON.stringify(String(error))}`);
    }
  }
  print(`tank-commands done ${list.length}`);
}

main().catch((error) => print(`tank-commands failed ${JSON.stringify(String(error && error.message ? error.message : error))}`));
