// Running the real program on the X display for the desktop tests, with
// data folders of its own, keeping every line it prints.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { buildDir } from '../support/build.mjs';
import { x11 } from '../support/x11.mjs';

export const program = join(buildDir, 'marevo');

export function sleep(ms) {
  return new Promise((done) => setTimeout(done, ms));
}

// The desktop tests need an X display, which make test always gives them:
// without one they fail instead of passing unchecked.
export function requireDisplay() {
  if (!process.env.DISPLAY || !x11('xdpyinfo', [])) {
    throw new Error(`no X display answers on DISPLAY=${process.env.DISPLAY ?? ''}: run the desktop tests through tools/with-display.sh (make test does)`);
  }
}

// Polls `probe` until it answers something truthy. The limit is for a slow,
// busy machine (two cores, software GL); a passing probe returns at once.
export async function eventually(probe, what, timeoutMs = 120000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

// Whether the tank page has said that its full picture is drawn and that its
// decor has loaded (a development trace on the page console).
export function tankReady(run) {
  return ['marevo full-picture', 'marevo decor-ready'].every((text) => run.lines.some((line) => line.endsWith(`CONSOLE LOG ${text}`)));
}

// Waits until the tank of `run` has drawn its full picture and loaded its
// decor; fails at once when the program has exited.
export function untilTankReady(run, timeoutMs = 240000) {
  return eventually(
    () => {
      if (run.exit) throw new Error(`marevo exited early: ${run.stderr}`);
      return tankReady(run);
    },
    'the full picture and the decor',
    timeoutMs,
  );
}

// The argument that opens the studio label on the command page, which runs
// `commands` ([name, args] pairs) as it loads and logs their answers and
// the tank-state events.
export function tankCommandPage(commands) {
  return `--dev-window=studio=dev/tank-commands.html?run=${encodeURIComponent(JSON.stringify(commands))}`;
}

export function dataFolders(home) {
  return { LOCALAPPDATA: join(home, 'local'), APPDATA: join(home, 'roaming'), TEMP: join(home, 'tmp') };
}

// Starts the program; WebKit writes the pages' console to standard error,
// so both streams are kept, in order, in `lines`. `home` starts it again on
// the data folders of an earlier run; `launcher` ([command, ...args]) runs
// the program through another command, which must exec it; `executable`
// runs a copy of the program in place of the build's.
export function startProgram(args, extraEnv = {}, { home = mkdtempSync(join(tmpdir(), 'marevo-desktop-')), launcher = [], executable = program } = {}) {
  const env = { ...process.env, ...dataFolders(home), MAREVO_WEBVIEW_CONSOLE: '1', ...extraEnv };
  const [command, ...commandArgs] = [...launcher, executable, ...args];
  const child = spawn(command, commandArgs, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const run = { child, home, lines: [], stderr: '', exit: null };
  createInterface({ input: child.stdout }).on('line', (line) => run.lines.push(line));
  createInterface({ input: child.stderr }).on('line', (line) => {
    run.lines.push(line);
    run.stderr += `${line}\n`;
  });
  child.on('exit', (code, signal) => {
    run.exit = { code, signal };
  });
  return run;
}

// `keepHome` leaves the data folders for another start.
export async function stopProgram(run, { keepHome = false } = {}) {
  if (!run) return;
  if (run.exit === null) {
    run.child.kill('SIGTERM');
    await new Promise((done) => (run.exit !== null ? done() : run.child.once('exit', done)));
  }
  if (!keepHome) removeScratch(run.home);
}

// WebKit's helper processes may still write page storage for a while after
// the program ends: the scratch folder is removed with retries, and one that
// still cannot be removed is left in the temporary folder with a warning, as
// tidying up is not what a test checks.
export function removeScratch(home) {
  try {
    rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  } catch (error) {
    console.warn(`scratch folder ${home} left behind: ${error.message}`);
  }
}
