// Runs the end-to-end suite against one Chromium of each kind started here,
// so every test file's pages share one GPU process and its compiled
// programs instead of each file starting a browser and compiling them again.
//   node tools/run-e2e.mjs [node --test options] [files or folders]
// Without a file or folder it runs tests/e2e/. Exits with the suite's status.
import { spawn } from 'node:child_process';
import { chromium } from 'playwright-core';
import { BROWSER_ENDPOINT_VARS, browserArgs } from '../tests/support/harness.mjs';

const given = process.argv.slice(2);
const paths = given.some((arg) => !arg.startsWith('-')) ? [] : ['tests/e2e/'];

const servers = await Promise.all(
  Object.keys(BROWSER_ENDPOINT_VARS).map((kind) =>
    chromium.launchServer({ executablePath: '/usr/bin/chromium', args: browserArgs(kind) }).then((server) => [kind, server]),
  ),
);
// The pages' policy lists a hash of every script file, so it outgrows
// node's default 16 KiB of response headers that the tests' fetch allows;
// browsers take far more.
const env = { ...process.env, NODE_OPTIONS: `${process.env.NODE_OPTIONS ?? ''} --max-http-header-size=65536`.trim() };
for (const [kind, server] of servers) env[BROWSER_ENDPOINT_VARS[kind]] = server.wsEndpoint();

// Two files at a time: most of a file's time is spent waiting on a page, the
// program or the shared GPU process, and the other file runs meanwhile. A
// --test-concurrency given to the runner comes later and wins.
const child = spawn(process.execPath, ['--test', '--test-concurrency=2', ...given, ...paths], { env, stdio: 'inherit' });
// A stop asked of the runner reaches the suite; the browsers close after it.
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => child.kill(signal));
const status = await new Promise((done) => child.once('exit', (code, signal) => done(code ?? (signal ? 1 : 0))));
await Promise.all(servers.map(([, server]) => server.close()));
process.exit(status);
