// Benchmark: start-up of the real program beside a bare web-view window of
// our own (bench/bare-webview), runs interleaved, on the current display
// (tools/with-display.sh; no window manager). For each run: time from spawn
// to the first drawn frame (for marevo also to the full picture, and the
// shader programs it had made by each) and the peak memory of the whole
// process tree. Two cache states: "cold", an empty
// shader cache as on the first start after install, and "warm", the cache a
// previous start of the same program left. A run counts only once the
// screen shows what its first-frame line claims.
//   MAREVO_STARTUP_RUNS=5 tools/with-display.sh node bench/startup.mjs
// MAREVO_STARTUP_BEFORE=<an earlier build's marevo executable> adds that
// program to the same runs, as "before", so a change is measured side by
// side with what it changes.
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { dataFolders, eventually, program, removeScratch, requireDisplay, sleep } from '../tests/desktop/program.mjs';
import { buildDir } from '../tests/support/build.mjs';
import { grab, meanColour, showsAquarium, tankRect } from '../tests/support/tank-screen.mjs';
import { windowInfo } from '../tests/support/x11.mjs';
import { ended, processTree, treeMemory } from './support/process-tree.mjs';

const RUNS = Number(process.env.MAREVO_STARTUP_RUNS ?? 5);
const RUN_LIMIT_MS = 180000;
const SAMPLE_MS = 100;
const END_LIMIT_MS = 15000;
// How long after the first-frame line the screen may take to show it.
const SCREEN_GRACE_MS = 5000;
// A priming run stays up this long after its last line, so the shader cache
// it fills is written out before it ends.
const PRIME_SETTLE_MS = 3000;
// Memory is sampled on until this long after the last awaited line, so the
// peak takes in what loads after the picture (for marevo, the decor).
const MEMORY_SETTLE_MS = 2000;

// The middle of the bare window is the blue it clears to.
function bareShowsBlue() {
  const rect = windowInfo(['-name', 'Marevo bare web view']);
  if (!rect?.viewable) return false;
  const [r, g, b] = meanColour(grab(rect).image, [0.4, 0.4, 0.6, 0.6]);
  return b > 200 && r < 40 && g < 40;
}

function tankShowsWater() {
  const rect = tankRect();
  return Boolean(rect) && showsAquarium(grab(rect).image);
}

const MAREVO = Object.freeze({
  args: ['--shell=gtk'],
  lines: Object.freeze({ firstFrame: 'marevo first-frame', fullPicture: 'marevo full-picture' }),
  // "marevo programs first <n> full <m>", said after the full picture.
  programs: /CONSOLE LOG marevo programs first (\d+) full (\d+)$/,
  settledBy: ['marevo decor-ready'],
  shows: tankShowsWater,
  // The decor's programs are compiled last: a warm cache holds them too.
  primedBy: 'marevo decor-ready',
});

const BEFORE = process.env.MAREVO_STARTUP_BEFORE;

const PROGRAMS = Object.freeze({
  bare: Object.freeze({
    executable: join(buildDir, 'marevo_bare_webview'),
    args: [],
    lines: Object.freeze({ firstFrame: 'bare first-frame' }),
    settledBy: [],
    shows: bareShowsBlue,
    primedBy: 'bare first-frame',
  }),
  ...(BEFORE ? { before: Object.freeze({ ...MAREVO, executable: BEFORE }) } : {}),
  marevo: Object.freeze({ ...MAREVO, executable: program }),
});

// The screen check after the first-frame line: the first grab should show
// the frame. One that does not is retried for a while, so a line that comes
// before the frame reaches the screen is told apart from one that lies
// outright: `late` says the first grab missed, `shown` (ms from spawn) is
// when the grab that showed it began.
async function screenCheck(spec, t0, lineAt) {
  const end = performance.now() + SCREEN_GRACE_MS;
  for (let tries = 0; ; tries++) {
    const began = performance.now() - t0;
    if (spec.shows()) return { shown: began, late: tries > 0 };
    if (performance.now() > end) break;
    await sleep(100);
  }
  throw new Error(
    `"${spec.lines.firstFrame}" came, but the screen did not show it within ${((performance.now() - t0 - lineAt) / 1000).toFixed(1)} s of the line`,
  );
}

function processSummary(tree) {
  return tree.map((p) => p.pid).join(', ');
}

// Ends the tree of `child` (SIGTERM to its process group, SIGKILL after a
// limit) and waits until every process of it seen so far is gone.
async function endTree(child, seen) {
  for (const stat of processTree(child.pid)) seen.set(stat.pid, stat);
  const left = () => [...seen.values()].filter((stat) => !ended(stat));
  const signal = (name) => {
    for (const target of [-child.pid, ...left().map((stat) => stat.pid)]) {
      try {
        process.kill(target, name);
      } catch {
        // already gone
      }
    }
  };
  signal('SIGTERM');
  const waitGone = async (ms) => {
    const end = Date.now() + ms;
    while (left().length > 0 && Date.now() < end) await sleep(50);
    return left().length === 0;
  };
  if (await waitGone(END_LIMIT_MS)) return;
  console.error(`  processes ${processSummary(left())} did not end on SIGTERM within ${END_LIMIT_MS / 1000} s: killed`);
  signal('SIGKILL');
  if (!(await waitGone(END_LIMIT_MS))) throw new Error(`processes ${processSummary(left())} outlived SIGKILL`);
}

// One start of `name` with fresh data folders and the shader cache in
// `cache`. Answers the times (ms from spawn) of its lines, its peak memory
// (KiB), or `failed` with the reason.
async function startOnce(name, cache, { priming = false } = {}) {
  const spec = PROGRAMS[name];
  const home = mkdtempSync(join(tmpdir(), 'marevo-startup-'));
  const env = {
    ...process.env,
    ...dataFolders(home),
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_CACHE_HOME: join(cache, 'xdg'),
    MESA_SHADER_CACHE_DIR: join(cache, 'mesa'),
    MAREVO_WEBVIEW_CONSOLE: '1',
  };
  const wanted = [...Object.values(spec.lines), ...spec.settledBy];
  if (priming && !wanted.includes(spec.primedBy)) wanted.push(spec.primedBy);
  const at = new Map();
  const seen = new Map();
  const peak = { pss: 0, rss: 0 };
  const t0 = performance.now();
  // A group of its own, so the end reaches helpers that lost their parent.
  const child = spawn(spec.executable, spec.args, { env, stdio: ['ignore', 'pipe', 'pipe'], detached: true });
  let exit = null;
  let spawnError = null;
  child.on('exit', (code, signal) => (exit = { code, signal }));
  child.on('error', (error) => (spawnError = error));
  const tail = [];
  let programs = null;
  const onLine = (line) => {
    const now = performance.now() - t0;
    for (const text of wanted) if (!at.has(text) && line.endsWith(`CONSOLE LOG ${text}`)) at.set(text, now);
    const counts = spec.programs?.exec(line);
    if (counts && !programs) programs = { first: Number(counts[1]), full: Number(counts[2]) };
    tail.push(line);
    if (tail.length > 20) tail.shift();
  };
  createInterface({ input: child.stdout }).on('line', onLine);
  createInterface({ input: child.stderr }).on('line', onLine);
  const sample = () => {
    if (exit || !child.pid) return;
    for (const stat of processTree(child.pid)) seen.set(stat.pid, stat);
    const now = treeMemory(child.pid);
    peak.pss = Math.max(peak.pss, now.pss);
    peak.rss = Math.max(peak.rss, now.rss);
  };
  const sampler = setInterval(sample, SAMPLE_MS);
  const waitFor = (text) =>
    eventually(
      () => {
        if (spawnError) throw new Error(`cannot start ${spec.executable}: ${spawnError.message}`);
        if (exit) throw new Error(`${name} ended (${exit.signal ?? exit.code}) before "${text}"; its last lines:\n${tail.join('\n')}`);
        return at.has(text);
      },
      `"${text}"`,
      Math.max(0, RUN_LIMIT_MS - (performance.now() - t0)),
    ).catch((error) => {
      throw new Error(error.message.startsWith('timed out') ? `no "${text}" within ${RUN_LIMIT_MS / 1000} s of the start` : error.message);
    });
  try {
    await waitFor(spec.lines.firstFrame);
    const screen = await screenCheck(spec, t0, at.get(spec.lines.firstFrame));
    for (const text of wanted.slice(1)) await waitFor(text);
    await sleep(priming ? PRIME_SETTLE_MS : MEMORY_SETTLE_MS);
    sample();
    const times = Object.fromEntries(Object.entries(spec.lines).map(([key, text]) => [key, at.get(text)]));
    return { ...times, ...screen, pss: peak.pss, rss: peak.rss, programsFirst: programs?.first, programsFull: programs?.full };
  } catch (error) {
    return { failed: error.message };
  } finally {
    clearInterval(sampler);
    if (child.pid) await endTree(child, seen);
    removeScratch(home);
  }
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

// "median (min–max)" of a measure over the runs that have it, or "—".
function figure(values, scale, digits) {
  if (values.length === 0) return { text: '—', median: null };
  const m = median(values) * scale;
  const lo = Math.min(...values) * scale;
  const hi = Math.max(...values) * scale;
  return { text: `${m.toFixed(digits)} (${lo.toFixed(digits)}–${hi.toFixed(digits)})`, median: m };
}

function report(title, results) {
  const good = (name) => results[name].filter((r) => !r.failed);
  const column = (name, pick, scale, digits) =>
    figure(
      good(name).flatMap((r) => (pick(r) === undefined ? [] : [pick(r)])),
      scale,
      digits,
    );
  const measures = [
    ['first frame, s', (r) => r.firstFrame, 1 / 1000, 2, true],
    ['on screen by, s', (r) => r.shown, 1 / 1000, 2, true],
    ['full picture, s', (r) => r.fullPicture, 1 / 1000, 2, false],
    ['full picture − first frame, s', (r) => (r.fullPicture === undefined ? undefined : r.fullPicture - r.firstFrame), 1 / 1000, 2, false],
    ['programs at the first frame', (r) => r.programsFirst, 1, 0, false],
    ['programs at the full picture', (r) => r.programsFull, 1, 0, false],
    ['peak PSS, MiB', (r) => r.pss, 1 / 1024, 0, true],
    ['peak RSS sum, MiB', (r) => r.rss, 1 / 1024, 0, true],
  ];
  const tanks = names.filter((name) => name !== 'bare');
  const rows = [['', ...names, ...tanks.map((name) => `${name}/bare`)]];
  for (const [label, pick, scale, digits, ratio] of measures) {
    const columns = Object.fromEntries(names.map((name) => [name, column(name, pick, scale, digits)]));
    const bare = columns.bare;
    const ratios = tanks.map((name) => (ratio && bare.median && columns[name].median ? `${(columns[name].median / bare.median).toFixed(2)} ×` : ''));
    rows.push([label, ...names.map((name) => columns[name].text), ...ratios]);
  }
  const blank = tanks.map(() => '');
  rows.push(['first grab missed the frame', ...names.map((name) => `${good(name).filter((r) => r.late).length} of ${good(name).length}`), ...blank]);
  rows.push(['failed runs', ...names.map((name) => `${results[name].length - good(name).length} of ${results[name].length}`), ...blank]);
  const widths = rows[0].map((_, i) => Math.max(...rows.map((row) => row[i].length)));
  console.log(`\n${title}: median (range) of ${RUNS} runs each, interleaved`);
  for (const row of rows)
    console.log(
      row
        .map((cell, i) => cell.padEnd(widths[i]))
        .join('   ')
        .trimEnd(),
    );
}

function logRun(state, name, i, result) {
  const s = (ms) => (ms / 1000).toFixed(2);
  const text = result.failed
    ? `FAILED: ${result.failed}`
    : `first frame ${s(result.firstFrame)} s, on screen by ${s(result.shown)} s${result.late ? ' (the first grab missed it)' : ''}` +
      (result.fullPicture === undefined ? '' : `, full picture ${s(result.fullPicture)} s`) +
      (result.programsFirst === undefined ? '' : `, programs ${result.programsFirst} / ${result.programsFull}`) +
      `, peak PSS ${(result.pss / 1024).toFixed(0)} MiB, RSS sum ${(result.rss / 1024).toFixed(0)} MiB`;
  console.error(`${state} ${name} ${i + 1}/${RUNS}: ${text}`);
}

requireDisplay();
if (!Number.isInteger(RUNS) || RUNS < 1) throw new Error(`MAREVO_STARTUP_RUNS must be a whole number above 0, not ${process.env.MAREVO_STARTUP_RUNS}`);
const scratch = mkdtempSync(join(tmpdir(), 'marevo-startup-caches-'));
const freshCache = () => {
  const dir = mkdtempSync(join(scratch, 'cache-'));
  mkdirSync(join(dir, 'mesa'));
  return dir;
};
const names = Object.keys(PROGRAMS);
try {
  const cold = Object.fromEntries(names.map((name) => [name, []]));
  for (let i = 0; i < RUNS; i++) {
    for (const name of names) {
      const result = await startOnce(name, freshCache());
      logRun('cold', name, i, result);
      cold[name].push(result);
    }
  }

  const warm = Object.fromEntries(names.map((name) => [name, []]));
  const caches = {};
  for (const name of names) {
    caches[name] = freshCache();
    const primed = await startOnce(name, caches[name], { priming: true });
    if (primed.failed) console.error(`warm ${name}: the priming run failed (${primed.failed}); its cache may be incomplete`);
  }
  for (let i = 0; i < RUNS; i++) {
    for (const name of names) {
      const result = await startOnce(name, caches[name]);
      logRun('warm', name, i, result);
      warm[name].push(result);
    }
  }

  report('cold (empty shader cache)', cold);
  report('warm (the shader cache of the previous start)', warm);
} finally {
  removeScratch(scratch);
}
