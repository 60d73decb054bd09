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
// removed.
export async function startHost({ args = [], windows = ['main'], env: changes = {} } = {}) {
  const home = mkdtempSync(join(tmpdir(), 'marevo-e2e-'));
  const env = {
    ...process.env,
    LOCALAPPDATA: join(home, 'local'),
    APPDATA: join(home, 'roaming'),
    TEMP: join(home, 'tmp'),
    ...changes,
  };
  for (const [name, value] of Object.entries(env)) if (value === undefined) delete env[name];
  const child = spawn(join(buildDir, 'marevo'), ['--shell=browser', ...args], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => {
    stderr += chunk;
  });
  const urls = new Map();
  const lines = createInterface({ input: child.stdout });
  await new Promise((resolveAll, reject) => {
    const timer = setTimeout(() => reject(new Error(`windows did not open; stderr: ${stderr}`)), 20000);
    child.on('exit', (code) => reject(new Error(`marevo exited with ${code}: ${stderr}`)));
    lines.on('line', (line) => {
      const match = /^window (\S+) (\S+)$/.exec(line);
      if (!match) return;
      urls.set(match[1], match[2]);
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
    // The window's own URL with another page of the table.
    pageUrl(label, path) {
      const url = new URL(urls.get(label));
      url.pathname = path;
      return url.href;
    },
    token(label) {
      return new URL(urls.get(label)).searchParams.get('marevo-window');
    },
    async stop() {
      child.kill('SIGTERM');
      await new Promise((done) => (child.exitCode !== null ? done() : child.once('exit', done)));
      rmSync(home, { recursive: true, force: true });
    },
  };
}

// WebGL 2 in headless Chromium through SwiftShader (software): fine for
// correctness and screenshots, not for frame rates.
export const WEBGL_ARGS = Object.freeze(['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist']);

// { webgl: true } swaps --disable-gpu for SwiftShader's WebGL.
export async function launchBrowser({ webgl = false } = {}) {
  const args = webgl ? [...CHROMIUM_ARGS.filter((a) => a !== '--disable-gpu'), ...WEBGL_ARGS] : [...CHROMIUM_ARGS];
  return chromium.launch({ executablePath: '/usr/bin/chromium', args });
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

// The tank scene's development page (/dev/aquarium.html) with a query, in a
// page of the given size; resolves once the scene has drawn its first
// frames. page.consoleMessages collects every console line.
export async function openAquariumPage(browser, host, query = '', { width = 320, height = 480, timeout = 120000 } = {}) {
  const page = await browser.newPage({ viewport: { width, height } });
  const messages = [];
  page.on('console', (message) => messages.push(`${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => messages.push(`pageerror: ${error.message}`));
  page.consoleMessages = messages;
  const url = new URL(host.pageUrl('main', '/dev/aquarium.html'));
  for (const [key, value] of new URLSearchParams(query)) url.searchParams.set(key, value);
  await page.goto(url.href);
  await page.waitForFunction(() => window.aquariumCheck?.ready || window.aquariumCheck?.error, null, { timeout });
  const error = await page.evaluate(() => window.aquariumCheck.error);
  if (error) throw new Error(`aquarium page failed: ${error}\n${messages.join('\n')}`);
  return page;
}
