// Benchmark: the studio page (panel.html) of the real program, in two parts.
// Ready: the browser shell with fresh data folders, the studio window's
// page in headless Chromium (llvmpipe WebGL, 1160 x 760), five runs,
// each a new page in a new browser context (empty HTTP cache): the time
// from navigation start to the mark `data-studio-ready` on the body; the
// scripts the page had asked for by then; and whether it asked for the 3D
// bottle module or three.js before the mark or in the 3 s after it, with
// nobody touching the page. CPU: the gtk program on a display of its own
// with openbox, the studio opened by the tank's studio button; the CPU of
// the studio's own web process over 10 s shown and idle, then over 10 s
// hidden by the program (the window manager's close, which the program
// answers with the studio's hide, as for its × button), in % of one core.
//   node bench/studio-page.mjs [ready|cpu]   (both parts without an argument)
import { setTimeout as sleep } from 'node:timers/promises';
import { PAGE_TIMEOUT_MS, launchBrowser, startHost } from '../tests/support/harness.mjs';
import { startOpenboxDisplay } from '../tests/desktop/openbox-display.mjs';
import { eventually, startProgram, stopProgram, untilTankReady } from '../tests/desktop/program.mjs';
import { STUDIO_TITLE, openStudioByButton, windowState } from '../tests/desktop/studio-screen.mjs';
import { x11 } from '../tests/support/x11.mjs';
import { processName, processStat, processTree, ticksPerSecond } from './support/process-tree.mjs';

const RUNS = 5;
const VIEWPORT = Object.freeze({ width: 1160, height: 760 });
// Without interaction nothing should fetch the 3D module: watched this
// long after the mark.
const AFTER_READY_MS = 3000;
const LOADS_3D = /ink-bottles-3d|three/;
const WINDOW_MS = 10000;
// The gtk page has no mark to read: its load is over once its processes
// have spent under QUIET_SHARE of a core in each of QUIET_SECONDS seconds
// in a row after a busy one (loading takes tens of seconds of busy CPU on
// a busy machine, an idle page next to none), waited for at most LATEST_MS
// after the window mapped.
const QUIET_SHARE = 0.1;
const QUIET_SECONDS = 3;
const LATEST_MS = 45000;
// After the hide: the last frame's work and its garbage end first.
const HIDDEN_SETTLE_MS = 3000;

// In the page before its first script: notes when the mark appears, on
// the page's clock (zero at navigation start).
function watchReady() {
  new MutationObserver((_, observer) => {
    if (document.body?.dataset.studioReady !== 'true') return;
    window.studioReadyAt = performance.now();
    observer.disconnect();
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-studio-ready'] });
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

function spread(values) {
  const ms = (v) => v.toFixed(0);
  return `median ${ms(median(values))} ms (${ms(Math.min(...values))}–${ms(Math.max(...values))}; runs ${values.map(ms).join(', ')})`;
}

const pathOf = (url) => new URL(url).pathname;

// One load of the studio page in a new browser context (an empty HTTP
// cache): the ready time and every request the page sent until `watchMs`
// after the mark, when it was sent on the page's clock (the devtools
// protocol sees a request when it is sent, resource timing only once it
// has finished) and whether it was a script.
async function loadOnce(browser, url, watchMs) {
  const context = await browser.newContext({ viewport: VIEWPORT });
  try {
    const page = await context.newPage();
    page.setDefaultTimeout(PAGE_TIMEOUT_MS);
    await page.addInitScript(watchReady);
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    const sent = [];
    const cdp = await context.newCDPSession(page);
    cdp.on('Network.requestWillBeSent', (e) => sent.push({ url: e.request.url, wall: e.wallTime * 1000, script: e.type === 'Script' }));
    await cdp.send('Network.enable');
    await page.goto(url, { waitUntil: 'commit' });
    const readyAt = await page.waitForFunction(() => window.studioReadyAt).then((handle) => handle.jsonValue());
    await sleep(watchMs);
    const origin = await page.evaluate(() => performance.timeOrigin);
    const requests = sent.map((r) => ({ path: pathOf(r.url), at: r.wall - origin, script: r.script }));
    return { readyAt, requests, errors };
  } finally {
    await context.close();
  }
}

// The scripts requested before the mark, grouped by folder.
function modulesAtReady(load) {
  const paths = [...new Set(load.requests.filter((r) => r.script && r.at < load.readyAt).map((r) => r.path))].sort();
  const folders = new Map();
  for (const path of paths) {
    const cut = path.lastIndexOf('/') + 1;
    if (!folders.has(path.slice(0, cut))) folders.set(path.slice(0, cut), []);
    folders.get(path.slice(0, cut)).push(path.slice(cut));
  }
  return { paths, folders };
}

// Requests of the 3D bottle module or three.js, before the mark and after.
function threeD(load) {
  const of3d = load.requests.filter((r) => LOADS_3D.test(r.path));
  return { before: of3d.filter((r) => r.at < load.readyAt), after: of3d.filter((r) => r.at >= load.readyAt) };
}

async function readyPart() {
  const host = await startHost({ args: ['--dev-window=studio=panel.html'], windows: ['main', 'studio'] });
  const browser = await launchBrowser({ webgl: true });
  try {
    const loads = [];
    for (let i = 0; i < RUNS; i++) {
      loads.push(await loadOnce(browser, host.urls.get('studio'), AFTER_READY_MS));
      console.error(`studio page ${i + 1}/${RUNS}: ready ${loads.at(-1).readyAt.toFixed(0)} ms`);
    }
    return loads;
  } finally {
    await browser.close();
    await host.stop();
  }
}

function printReady(loads) {
  console.log('studio page: browser shell with fresh data folders (one program start), headless Chromium with llvmpipe WebGL, 1160 x 760');
  console.log(
    `ready (navigation start to data-studio-ready): ${spread(loads.map((l) => l.readyAt))}; each run a new page in a new browser context: HTTP cache cold, same browser process`,
  );
  const checks = loads.map(threeD);
  const runs = (pick) => checks.filter((c) => pick(c).length > 0).length;
  // The distinct URLs over the runs, the two entry points named.
  const urls = (pick) => {
    const paths = [...new Set(checks.flatMap((c) => pick(c).map((r) => r.path)))];
    const entries = paths.filter((p) => /\/ink-bottles-3d\.js$|\/three\.module\.js$/.test(p));
    return paths.length ? ` (${paths.length} distinct URLs${entries.length ? `, among them ${entries.join(', ')}` : ''})` : '';
  };
  console.log(`3D bottle module or three.js requested before ready: in ${runs((c) => c.before)} of ${RUNS} runs${urls((c) => c.before)}`);
  const early = checks.filter((c) => c.before.length).map((c) => Math.min(...c.before.map((r) => r.at)));
  if (early.length) console.log(`  the first of them: ${spread(early)} after navigation start`);
  console.log(
    `3D bottle module or three.js requested in the ${AFTER_READY_MS / 1000} s after ready, no interaction: in ${runs((c) => c.after)} of ${RUNS} runs${urls((c) => c.after)}`,
  );
  const errors = [...new Set(loads.flatMap((l) => l.errors))];
  if (errors.length) console.log(`page errors: ${errors.join(' | ')}`);
  const sets = loads.map(modulesAtReady);
  console.log(`scripts requested by ready: ${sets.map((m) => m.paths.length).join(', ')} in the ${RUNS} runs; those of the first run:`);
  for (const [folder, files] of sets[0].folders) console.log(`  ${folder} ${files.join(' ')}`);
}

// utime + stime of the studio's processes, in clock ticks; a process gone
// since counts what it had when last seen.
function ticksOf(pids, last) {
  for (const pid of pids.studio) {
    const stat = processStat(pid);
    if (stat) last.set(pid, stat.ticks);
  }
  return new Map(last);
}

function shareOf(from, to, seconds) {
  let ticks = 0;
  for (const [pid, t] of to) ticks += t - (from.get(pid) ?? t);
  return ticks / ticksPerSecond / seconds;
}

// The studio's CPU over WINDOW_MS, in total and second by second (a
// plateau shows that its load was over), and the whole program's.
async function measure(pids, last) {
  const start = ticksOf(pids, last);
  const whole = processTree(pids.root).reduce((sum, p) => sum + p.ticks, 0);
  const t0 = performance.now();
  const perSecond = [];
  for (let from = start; perSecond.length < WINDOW_MS / 1000;) {
    await sleep(1000);
    const now = ticksOf(pids, last);
    perSecond.push(shareOf(from, now, 1));
    from = now;
  }
  const end = ticksOf(pids, last);
  const wholeEnd = processTree(pids.root).reduce((sum, p) => sum + p.ticks, 0);
  const seconds = (performance.now() - t0) / 1000;
  const each = [...end].map(([pid, t]) => `${processName(pid)} ${pid} ${((100 * (t - (start.get(pid) ?? t))) / ticksPerSecond / seconds).toFixed(2)} %`);
  return {
    percent: 100 * shareOf(start, end, seconds),
    perSecond,
    each: each.join(', '),
    program: (100 * (wholeEnd - whole)) / ticksPerSecond / seconds,
  };
}

// Waits until the studio's load is over (see QUIET_SHARE); answers the
// share of each second since the window mapped and whether the limit came
// first.
async function settle(pids, last, since) {
  const seconds = [];
  for (;;) {
    const from = ticksOf(pids, last);
    await sleep(1000);
    seconds.push(shareOf(from, ticksOf(pids, last), 1));
    const waited = performance.now() - since;
    // Quiet after busy: the first seconds may be calm while the page waits for its scripts.
    const calm = seconds.slice(-QUIET_SECONDS);
    const busyBefore = seconds.slice(0, -QUIET_SECONDS).some((share) => share >= QUIET_SHARE);
    if (busyBefore && calm.length === QUIET_SECONDS && calm.every((share) => share < QUIET_SHARE)) return { waited, seconds, quiet: true };
    if (waited > LATEST_MS) return { waited, seconds, quiet: false };
  }
}

async function cpuPart() {
  const display = await startOpenboxDisplay();
  const env = display.env;
  let run = null;
  try {
    const started = performance.now();
    run = startProgram(['--shell=gtk'], { DISPLAY: env.DISPLAY });
    await untilTankReady(run);
    console.error(`gtk program: the tank drew its full picture and decor ${((performance.now() - started) / 1000).toFixed(1)} s after the start`);
    const root = run.child.pid;
    const before = new Set(processTree(root).map((p) => p.pid));
    // The studio's own processes: the web processes its window brought.
    const added = () => processTree(root).filter((p) => !before.has(p.pid) && processName(p.pid).startsWith('WebKit'));
    const studio = await openStudioByButton(STUDIO_TITLE, env);
    const mapped = performance.now();
    const found = await eventually(() => added().length > 0 && added(), "the studio's web process", 30000);
    const pids = { root, studio: new Set(found.map((p) => p.pid)) };
    // Off both windows, so no hover keeps either busy.
    x11('xdotool', ['mousemove', '4', '1076'], env);
    const last = new Map();
    const settled = await settle(pids, last, mapped);
    // One the studio started while loading counts too.
    for (const p of added()) pids.studio.add(p.pid);
    const visible = await measure(pids, last);
    x11('wmctrl', ['-i', '-c', `0x${Number(studio).toString(16)}`], env);
    await eventually(() => windowState(studio, env)?.viewable === false, 'the studio to be hidden', 30000);
    await sleep(HIDDEN_SETTLE_MS);
    const hidden = await measure(pids, last);
    return { settled, visible, hidden };
  } finally {
    await stopProgram(run);
    await display.stop();
  }
}

function printCpu({ settled, visible, hidden }) {
  const percents = (shares) => shares.map((share) => (100 * share).toFixed(0)).join(' ');
  console.log("studio CPU: gtk program under Xvfb + openbox with fresh data folders, the studio opened by the tank's studio button; % of one core over 10 s");
  console.log(
    `  loading: ${percents(settled.seconds)} % in each second after the window mapped; ` +
      (settled.quiet
        ? `over (${QUIET_SECONDS} s in a row under ${QUIET_SHARE * 100} %) ${(settled.waited / 1000).toFixed(1)} s after the map`
        : `not over within ${LATEST_MS / 1000} s, measured anyway`),
  );
  console.log(
    `visible, idle (shown, focused, pointer off it): studio ${visible.percent.toFixed(2)} % (${visible.each}); whole program ${visible.program.toFixed(2)} %`,
  );
  console.log(`  each second: ${percents(visible.perSecond)} %`);
  console.log(
    `hidden by the program (the window manager's close, answered with the studio's hide: window unmapped), from ${HIDDEN_SETTLE_MS / 1000} s after: ` +
      `studio ${hidden.percent.toFixed(2)} % (${hidden.each}); whole program ${hidden.program.toFixed(2)} %`,
  );
  console.log(`  each second: ${percents(hidden.perSecond)} %`);
}

const part = process.argv[2];
if (part !== undefined && part !== 'ready' && part !== 'cpu') throw new Error(`unknown part "${part}": ready or cpu`);
if (part !== 'cpu') printReady(await readyPart());
if (part !== 'ready') printCpu(await cpuPart());
