// Development measurement: round trips page → host → page of one command,
// one after the other. The result goes to the console and window.benchResult.
const host = globalThis.native;
const out = document.getElementById('out');
const WARM_UP = 200;
const CALLS = 2000;

async function measure() {
  for (let i = 0; i < WARM_UP; i += 1) await host.invoke('get_tank_state');
  const times = [];
  const begin = performance.now();
  for (let i = 0; i < CALLS; i += 1) {
    const start = performance.now();
    await host.invoke('get_tank_state');
    times.push(performance.now() - start);
  }
  // Some engines coarsen the clock to a millisecond: the mean comes from the
  // whole run, the percentiles are only as fine as the clock.
  const total = performance.now() - begin;
  times.sort((a, b) => a - b);
  return {
    calls: CALLS,
    meanMs: total / CALLS,
    medianMs: times[Math.floor(CALLS / 2)],
    p95Ms: times[Math.floor(CALLS * 0.95)],
  };
}

if (host) {
  measure().then((result) => {
    window.benchResult = result;
    out.textContent = JSON.stringify(result);
    console.log(`marevo-bench invoke ${JSON.stringify(result)}`);
  });
} else {
  out.textContent = 'no host';
}
