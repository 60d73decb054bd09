// Starts the program with the browser shell and opens its windows' pages in
// Debian's Chromium through playwright-core.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { chromium } from 'playwright-core';

const build = process.env.MAREVO_BUILD ?? resolve(import.meta.dirname, '../../build');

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
// once every expected window has printed its line.
export async function startHost({ args = [], windows = ['main'] } = {}) {
  const home = mkdtempSync(join(tmpdir(), 'marevo-e2e-'));
  const env = { ...process.env, LOCALAPPDATA: join(home, 'local'), APPDATA: join(home, 'roaming'), TEMP: join(home, 'tmp') };
  const child = spawn(join(build, 'marevo'), ['--shell=browser', ...args], { env, stdio: ['ignore', 'pipe', 'pipe'] });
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

export async function launchBrowser() {
  return chromium.launch({ executablePath: '/usr/bin/chromium', args: [...CHROMIUM_ARGS] });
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
