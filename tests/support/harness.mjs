// Starts the program with the browser shell and opens its windows' pages in
// Debian's Chromium through playwright-core.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { chromium } from 'playwright-core';
import { buildDir } from './build.mjs';

export const CHROMIUM_ARGS = Object.freeze([
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
]);

// Runs build/marevo --shell=browser with its own data folders; resolves
// once every expected window has printed its line. `env` changes the
// program's environment on top of that; a variable given as undefined is
// removed. `build` is the build folder whose program runs (a benchmark's
// baseline build beside this one).
export async function startHost({ args = [], windows = ['main'], env: changes = {}, build = buildDir } = {}) {
  const home = mkdtempSync(join(tmpdir(), 'marevo-e2e-'));
  const env = {
    ...process.env,
    LOCALAPPDATA: join(home, 'local'),
    APPDATA: join(home, 'roaming'),
    TEMP: join(home, 'tmp'),
    ...changes,
  };
  for (const [name, value] of Object.entries(env)) if (value === undefined) delete env[name];
  const child = spawn(join(build, 'marevo'), ['--shell=browser', ...args], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => {
    stderr += chunk;
  });
  // How the program ended, once it has: { code, signal }.
  const exited = new Promise((done) => child.once('exit', (code, signal) => done({ code, signal })));
  const urls = new Map();
  const windowWaiters = [];
  const lines = createInterface({ input: child.stdout });
  // Every `tray <json>` line, in order: the tray as it was after each change.
  const trays = [];
  const trayWaiters = [];
  lines.on('line', (line) => {
    if (!line.startsWith('tray ')) return;
    trays.push(JSON.parse(line.slice('tray '.length)));
    for (const waiter of trayWaiters.splice(0)) waiter();
  });
  await new Promise((resolveAll, reject) => {
    const timer = setTimeout(() => reject(new Error(`windows did not open; stderr: ${stderr}`)), 120000);
    child.on('exit', (code) => reject(new Error(`marevo exited with ${code}: ${stderr}`)));
    lines.on('line', (line) => {
      const match = /^window (\S+) (\S+)$/.exec(line);
      if (!match) return;
      urls.set(match[1], match[2]);
      for (const waiter of windowWaiters.splice(0)) waiter();
      if (windows.every((label) => urls.has(label))) {
        clearTimeout(timer);
        resolveAll();
      }
    });
  });
  const origin = new URL(urls.get('main')).origin;
  return {
    origin,
    urls,
    home,
    pid: child.pid,
    // The window's own URL with another page of the table.
    pageUrl(label, path) {
      const url = new URL(urls.get(label));
      url.pathname = path;
      return url.href;
    },
    // Resolves with the URL of a window once its line has been printed
    // (windows the program opens later, such as the studio).
    windowUrl(label, timeoutMs = 120000) {
      return new Promise((resolveUrl, reject) => {
        const timer = setTimeout(() => reject(new Error(`window ${label} did not open; stderr: ${stderr}`)), timeoutMs);
        const check = () => {
          if (!urls.has(label)) return windowWaiters.push(check);
          clearTimeout(timer);
          resolveUrl(urls.get(label));
        };
        check();
      });
    },
    // Resolves with the first tray record printed so far or later that
    // `match` accepts; `from` skips the records before that index.
    trayWhere(match, timeoutMs = 120000, from = 0) {
      return new Promise((resolveTray, reject) => {
        const timer = setTimeout(() => reject(new Error(`no such tray line; last: ${JSON.stringify(trays.at(-1))}`)), timeoutMs);
        const check = () => {
          const found = trays.slice(from).find(match);
          if (!found) return trayWaiters.push(check);
          clearTimeout(timer);
          resolveTray(found);
        };
        check();
      });
    },
    // Every tray record printed so far, in order.
    trays: () => trays.slice(),
    // Stops reading the program's standard output, as a stalled reader of
    // its pipe would, and reads on again.
    pauseOutput: () => child.stdout.pause(),
    resumeOutput: () => child.stdout.resume(),
    token(label) {
      return new URL(urls.get(label)).searchParams.get('marevo-window');
    },
    exited,
    stderr: () => stderr,
    async stop() {
      child.kill('SIGTERM');
      await exited;
      rmSync(home, { recursive: true, force: true });
    },
  };
}

// WebGL 2 in headless Chromium through Mesa's llvmpipe (software, over
// EGL without a display): fine for correctness and screenshots, not for
// frame rates. It draws the tank about twice as fast as SwiftShader, whose
// drawing took most of the suite's time on two cores.
export const WEBGL_ARGS = Object.freeze(['--use-gl=angle', '--use-angle=gl-egl', '--ignore-gpu-blocklist']);

// The limit of every wait in a page (navigation, waitForFunction, …). The
// pages' own signals come late on a slow or busy machine: with software
// WebGL on two cores a page that compiles its programs takes minutes, not
// the seconds of an idle eight-core one. A passing wait returns at once.
export const PAGE_TIMEOUT_MS = 300000;

// The two kinds of browser the suites use: "plain" has no GPU at all, so a
// page that would draw a tank gives up at once; "webgl" has llvmpipe.
// Without a GPU Chromium would still give WebGL through SwiftShader, and a
// tank page would keep its main thread compiling for seconds.
export function browserArgs(kind) {
  return kind === 'webgl' ? [...CHROMIUM_ARGS.filter((a) => a !== '--disable-gpu'), ...WEBGL_ARGS] : [...CHROMIUM_ARGS, '--disable-software-rasterizer'];
}

// Where a whole run's shared browser of each kind listens (tools/run-e2e.mjs
// sets them). One browser process for every file means one GPU process
// whose compiled programs serve every page.
export const BROWSER_ENDPOINT_VARS = Object.freeze({ plain: 'MAREVO_E2E_CHROMIUM', webgl: 'MAREVO_E2E_CHROMIUM_WEBGL' });

// { webgl: true } swaps --disable-gpu for llvmpipe's WebGL. Connects to
// the run's shared browser of that kind when there is one, else launches
// one; either way every page lives in a browser context of its own and
// close() takes this file's contexts away (a shared browser stays). Every
// page the browser opens waits with PAGE_TIMEOUT_MS.
export async function launchBrowser({ webgl = false } = {}) {
  const kind = webgl ? 'webgl' : 'plain';
  const endpoint = process.env[BROWSER_ENDPOINT_VARS[kind]];
  const browser = endpoint ? await chromium.connect(endpoint) : await chromium.launch({ executablePath: '/usr/bin/chromium', args: browserArgs(kind) });
  const newPage = browser.newPage.bind(browser);
  browser.newPage = async (options) => {
    const page = await newPage(options);
    page.setDefaultTimeout(PAGE_TIMEOUT_MS);
    return page;
  };
  return browser;
}

// A page of the given window with the bridge check loaded.
export async function openBridgePage(browser, host, label) {
  const page = await browser.newPage();
  const messages = [];
  page.on('console', (message) => messages.push(message.text()));
  await page.goto(host.pageUrl(label, '/dev/bridge.html'));
  await page.waitForFunction(() => window.bridgeCheck !== undefined);
  page.consoleMessages = messages;
  return page;
}

export function call(page, name, args) {
  return page.evaluate(([n, a]) => window.bridgeCheck.call(n, a), [name, args]);
}

// A development page of the main window (`path` with a query) in a page of
// the given size; resolves once the page's check object `window[check]`
// says it is ready. Navigation waits only for the response: the page may
// compile its programs for a long time before its load event.
// page.consoleMessages collects every console line.
export async function openCheckPage(browser, host, path, check, query = '', { width = 320, height = 480 } = {}) {
  const page = await browser.newPage({ viewport: { width, height } });
  const messages = [];
  page.on('console', (message) => messages.push(`${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => messages.push(`pageerror: ${error.message}`));
  page.consoleMessages = messages;
  const url = new URL(host.pageUrl('main', path));
  for (const [key, value] of new URLSearchParams(query)) url.searchParams.set(key, value);
  await page.goto(url.href, { waitUntil: 'commit' });
  await page.waitForFunction((name) => window[name]?.ready || window[name]?.error, check);
  const error = await page.evaluate((name) => window[name].error, check);
  if (error) throw new Error(`${path} failed: ${error}\n${messages.join('\n')}`);
  return page;
}

// The tank scene's development page (/dev/aquarium.html) with a query;
// resolves once the scene has drawn its full picture.
export function openAquariumPage(browser, host, query = '', viewport = {}) {
  return openCheckPage(browser, host, '/dev/aquarium.html', 'aquariumCheck', query, viewport);
}
