// Benchmark: one invoke round trip page → host → page, in the browser shell
// (Chromium) and in the gtk shell (WebKitGTK, needs a display); and in the
// browser shell, one call beside 300 idle connections that sent nothing.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { connect } from 'node:net';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { launchBrowser, startHost } from '../tests/support/harness.mjs';
import { buildDir } from '../tests/support/build.mjs';

async function browserShell() {
  const host = await startHost();
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.goto(host.pageUrl('main', '/dev/bench.html'));
    await page.waitForFunction(() => window.benchResult !== undefined, null, { timeout: 120000 });
    const result = await page.evaluate(() => window.benchResult);
    result.besideIdleMs = await callBesideIdleConnections(host, 300);
    return result;
  } finally {
    await browser.close();
    await host.stop();
  }
}

// One call from outside the page while `count` connections sit idle.
async function callBesideIdleConnections(host, count) {
  const port = Number(new URL(host.origin).port);
  const idle = await Promise.all(
    Array.from(
      { length: count },
      () =>
        new Promise((done) =>
          connect(port, '127.0.0.1')
            .on('error', () => {})
            .once('connect', function () {
              done(this);
            }),
        ),
    ),
  );
  try {
    const started = performance.now();
    const response = await fetch(`${host.origin}/__native/invoke`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Origin: host.origin, 'X-Marevo-Window': host.token('main') },
      body: JSON.stringify({ cmd: 'get_tank_state', args: {} }),
    });
    if (!(await response.json()).ok) throw new Error('the call beside idle connections failed');
    return performance.now() - started;
  } finally {
    idle.forEach((socket) => socket.destroy());
  }
}

async function gtkShell() {
  const home = mkdtempSync(join(tmpdir(), 'marevo-bench-'));
  const env = { ...process.env, LOCALAPPDATA: join(home, 'l'), APPDATA: join(home, 'r'), MAREVO_WEBVIEW_CONSOLE: '1' };
  const child = spawn(join(buildDir, 'marevo'), ['--dev-window=studio=dev/bench.html'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  try {
    return await new Promise((done, fail) => {
      const timer = setTimeout(() => fail(new Error('no result from the gtk shell')), 120000);
      // WebKit writes the page console to standard error.
      const read = (line) => {
        const at = line.indexOf('marevo-bench invoke ');
        if (at < 0) return;
        clearTimeout(timer);
        done(JSON.parse(line.slice(at + 'marevo-bench invoke '.length)));
      };
      createInterface({ input: child.stdout }).on('line', read);
      createInterface({ input: child.stderr }).on('line', read);
      child.on('exit', (code) => fail(new Error(`marevo exited with ${code}`)));
    });
  } finally {
    child.kill('SIGTERM');
    rmSync(home, { recursive: true, force: true });
  }
}

const results = { browser: await browserShell() };
if (process.env.DISPLAY) results.gtk = await gtkShell();
for (const [shell, r] of Object.entries(results)) {
  console.log(`${shell.padEnd(8)} mean ${r.meanMs.toFixed(3)} ms  median ${r.medianMs.toFixed(3)} ms  p95 ${r.p95Ms.toFixed(3)} ms  (${r.calls} calls)`);
}
console.log(`browser  one call beside 300 idle connections ${results.browser.besideIdleMs.toFixed(1)} ms`);
