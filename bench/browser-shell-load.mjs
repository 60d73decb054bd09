// Benchmark: the browser shell under 50 clients that each open a connection
// per call, beside a trivial loopback server answering the same calls with
// replies of the same sizes, in the same run, rounds taken in turn. Two
// call mixes: reads and a relay, then the same with stored writes, which
// the program flushes to disk off its loop, answering each when its save
// has finished. Printed: each server's median and p99, the calls that
// waited a second (a connection's first packet dropped and sent again), and
// the real server's times per command. Then the program's resident memory
// before and after a burst of large calls.
//   node bench/browser-shell-load.mjs [calls per round] [rounds]
//   MAREVO_BENCH_BEFORE=<build folder of an earlier commit> measures that
//   program too, in the same rounds.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { request } from 'node:http';
import { createInterface } from 'node:readline';
import { setTimeout as sleep } from 'node:timers/promises';
import { startHost } from '../tests/support/harness.mjs';

const callsPerRound = Number(process.argv[2] ?? 4000);
const rounds = Number(process.argv[3] ?? 3);
const CLIENTS = 50;
const MIB = 1024 ** 2;

const READS = [
  ['get_tank_state', {}],
  ['wallet_get_state', {}],
  ['vault_get_state', {}],
  ['get_language', {}],
  ['studio_sync', { topic: 'coins', place: 'bench' }],
];
// Each stores the tank's settings, flushed to disk before the answer: the
// value changes every call.
const WRITES = [
  ['set_water_tuning', (i) => ({ key: 'wave', value: 1 + (i % 100) / 100 })],
  ['set_light_mode', (i) => ({ mode: ['day', 'night'][i % 2] })],
];
const MIXES = [
  ['reads and a relay', READS],
  ['with stored writes', [...READS, ...WRITES]],
];

const argsOf = (args, i) => (typeof args === 'function' ? args(i) : args);

// One call over a connection of its own; resolves with its status, reply
// and time in milliseconds.
function call(port, headers, body) {
  return new Promise((resolve, reject) => {
    const started = performance.now();
    const req = request(
      {
        host: '127.0.0.1',
        port,
        method: 'POST',
        path: '/__native/invoke',
        agent: false,
        headers: { ...headers, 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body), Connection: 'close' },
      },
      (res) => {
        let text = '';
        res.setEncoding('utf8');
        res.on('data', (chunk) => (text += chunk));
        res.on('end', () => resolve({ status: res.statusCode, text, ms: performance.now() - started }));
      },
    );
    req.on('error', reject);
    req.end(body);
  });
}

// `count` calls of the mix from CLIENTS clients at once.
async function round(port, headers, mix, count) {
  const times = [];
  const byCommand = new Map(mix.map(([cmd]) => [cmd, []]));
  let next = 0;
  let failed = 0;
  const client = async () => {
    for (let i = next++; i < count; i = next++) {
      const [cmd, args] = mix[i % mix.length];
      const answer = await call(port, headers, JSON.stringify({ cmd, args: argsOf(args, i) })).catch(() => null);
      if (!answer) {
        failed += 1;
        continue;
      }
      if (answer.status !== 200 || !JSON.parse(answer.text).ok) failed += 1;
      times.push(answer.ms);
      byCommand.get(cmd).push(answer.ms);
    }
  };
  await Promise.all(Array.from({ length: CLIENTS }, client));
  return { times, byCommand, failed };
}

function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

async function startTrivialServer(replies) {
  const child = spawn(process.execPath, [new URL('./support/sized-reply-server.mjs', import.meta.url).pathname], { stdio: ['pipe', 'pipe', 'inherit'] });
  child.stdin.end(JSON.stringify(replies));
  const line = await new Promise((done) => createInterface({ input: child.stdout }).once('line', done));
  return { port: Number(line), stop: () => child.kill('SIGTERM') };
}

function memory(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const mib = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(status)[1]) / 1024;
  return { rss: mib('VmRSS'), peak: mib('VmHWM') };
}

// Three bursts of 48 calls at once (one per worker) of 2 to 12 MiB each,
// refused after parsing.
async function largeBursts(port, headers) {
  let failed = 0;
  for (let burst = 0; burst < 3; burst += 1) {
    const bodies = Array.from({ length: 48 }, (_, i) =>
      JSON.stringify({ cmd: 'studio_sync', args: { topic: 'coins', place: 'x'.repeat((2 + ((i * 7 + burst) % 11)) * MIB) } }),
    );
    const answers = await Promise.all(bodies.map((body) => call(port, headers, body).catch((error) => error)));
    failed += answers.filter((answer) => answer instanceof Error).length;
  }
  return failed;
}

// Rounds of each server in turn (the program, the program of an earlier
// build when one is given, the trivial server), then their p99s side by
// side and the program's times per command.
async function compare(label, mix, servers) {
  const pooled = Object.fromEntries(Object.keys(servers).map((name) => [name, []]));
  const commandTimes = new Map(mix.map(([cmd]) => [cmd, []]));
  for (const server of Object.values(servers)) await round(server.port, server.headers, mix, 500);
  for (let r = 0; r < rounds; r += 1) {
    for (const [name, server] of Object.entries(servers)) {
      const result = await round(server.port, server.headers, mix, callsPerRound);
      pooled[name].push(...result.times);
      const retried = result.times.filter((ms) => ms >= 900).length;
      console.log(
        `${label}, round ${r + 1}, ${name.padEnd(7)} median ${quantile(result.times, 0.5).toFixed(1)} ms  ` +
          `p99 ${quantile(result.times, 0.99).toFixed(1)} ms  waited a second ${retried}  failed ${result.failed}`,
      );
      if (name === 'real') for (const [cmd, times] of result.byCommand) commandTimes.get(cmd).push(...times);
    }
  }
  const p99 = (name) => quantile(pooled[name], 0.99);
  console.log(`${label}: ${CLIENTS} clients, a connection per call, ${pooled.real.length} calls to each server`);
  for (const name of Object.keys(servers).filter((name) => name !== 'trivial'))
    console.log(
      `  p99     ${name.padEnd(7)} ${p99(name).toFixed(1)} ms  trivial ${p99('trivial').toFixed(1)} ms  (${(p99(name) / p99('trivial')).toFixed(2)}×)`,
    );
  for (const name of Object.keys(servers)) console.log(`  median  ${name.padEnd(7)} ${quantile(pooled[name], 0.5).toFixed(1)} ms`);
  for (const [cmd, times] of commandTimes)
    console.log(`  real ${cmd.padEnd(18)} median ${quantile(times, 0.5).toFixed(1)} ms  p99 ${quantile(times, 0.99).toFixed(1)} ms`);
}

const serverOf = (host) => ({ port: Number(new URL(host.origin).port), headers: { Origin: host.origin, 'X-Marevo-Window': host.token('main') } });
const HOST_ARGS = { args: ['--dev-window=studio=dev/bridge.html'], windows: ['main', 'studio'] };
const host = await startHost(HOST_ARGS);
// MAREVO_BENCH_BEFORE: the build folder of an earlier commit, measured in
// the same rounds as "before".
const earlier = process.env.MAREVO_BENCH_BEFORE ? await startHost({ ...HOST_ARGS, build: process.env.MAREVO_BENCH_BEFORE }) : null;
try {
  const real = serverOf(host);
  const replies = {};
  for (const [cmd, args] of [...READS, ...WRITES]) replies[cmd] = (await call(real.port, real.headers, JSON.stringify({ cmd, args: argsOf(args, 0) }))).text;
  const trivialServer = await startTrivialServer(replies);
  try {
    const servers = { real, ...(earlier ? { before: serverOf(earlier) } : {}), trivial: { port: trivialServer.port, headers: {} } };
    for (const [label, mix] of MIXES) await compare(label, mix, servers);
  } finally {
    trivialServer.stop();
    await earlier?.stop();
  }

  const before = memory(host.pid);
  const burstFailed = await largeBursts(real.port, real.headers);
  // The memory of the calls is given back as they end, or never.
  await sleep(2000);
  const after = memory(host.pid);
  console.log(
    `resident memory: before the burst ${before.rss.toFixed(0)} MiB, after three bursts of 48 calls of 2 to 12 MiB ${after.rss.toFixed(0)} MiB (peak ${after.peak.toFixed(0)} MiB; ${burstFailed} calls failed)`,
  );
} finally {
  await host.stop();
}
