// The updater end to end: copies of the real program, each in a private
// folder of its own, pointed at a fake HTTPS feed that offers 0.1.3 once.
// The first automatic check, 45 s after start, finds, verifies and
// installs it with no idle wait. In one folder the release is the same
// program with a marker after it: the old process exits 0 once the new file,
// started with "--after-update", tells that its set-up finished, and the new
// one removes the old file. In the other the release is a correctly signed
// program that exits at once: the old one takes its place back and runs on.
// Both programs run at the same time; the program's own 45 s are the only wait.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { chmodSync, existsSync, mkdtempSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { makeTestCa } from '../support/test-ca.mjs';
import { startFakeUpdateFeed } from '../support/fake-update-feed.mjs';
import { dataFolders, eventually, program, removeScratch, requireDisplay, startProgram, stopProgram } from './program.mjs';

// The program's first check comes 45 s after start; then the download,
// the install and the restart, on a busy machine.
const FIRST_CHECK_MS = 45000;
const INSTALLED_WITHIN_MS = FIRST_CHECK_MS + 75000;

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

const readText = (file) => {
  try {
    return readFileSync(file, 'utf8');
  } catch {
    return null;
  }
};

// The processes whose command line is exactly `argv`, by pid.
function processesWith(argv) {
  const wanted = `${argv.join('\0')}\0`;
  return readdirSync('/proc')
    .filter((name) => /^\d+$/.test(name))
    .filter((pid) => readText(`/proc/${pid}/cmdline`) === wanted)
    .map(Number);
}

// Gone, or a zombie its new parent has yet to reap.
const ended = (pid) => {
  const stat = readText(`/proc/${pid}/stat`);
  return stat === null || /^\d+ \(.*\) Z /.test(stat);
};

// The update log's messages, without their time and version.
const logMessages = (run) =>
  (readText(join(dataFolders(run.home).APPDATA, 'app.marevo.aquarium', 'update.log')) ?? '')
    .split('\n')
    .filter(Boolean)
    .map((line) => line.replace(/^\d+ v0\.1\.2 /, ''));

// A copy of the program in a private folder, its feed offering the release
// `releaseOf(exe)` makes, and the copy started.
async function programOffered(releaseOf) {
  // mkdtemp makes the folder 0700: the install refuses a folder others may write.
  const folder = mkdtempSync(join(tmpdir(), 'marevo-update-'));
  const exe = join(folder, 'marevo');
  // The build keeps its debug information (90 MB), more than a release
  // may hold: the copy is the program without it.
  execFileSync('strip', ['--strip-debug', '-o', exe, program]);
  chmodSync(exe, 0o755);
  const artifact = releaseOf(exe);
  const { caFile, certFile, keyFile } = makeTestCa(folder, 'update');
  const feed = await startFakeUpdateFeed({ certFile, keyFile });
  const portable = { url: 'Marevo-0.1.3-portable', bytes: artifact.length, sha256: sha256(artifact) };
  feed.route(`GET /${portable.url}`, { base64: artifact.toString('base64') });
  const expiresAt = new Date(Date.now() + 86400000).toISOString().replace(/\.\d+Z$/, 'Z');
  feed.route('GET /latest.json', {
    text: feed.envelope({ appId: 'app.marevo.aquarium', platform: 'linux', arch: 'x64', version: '0.1.3', expiresAt, portable }),
  });
  const run = startProgram(
    ['--shell=gtk'],
    {
      MAREVO_TEST_SERVICE_ORIGIN: `https://127.0.0.1:${feed.port}`,
      MAREVO_TEST_UPDATE_KEY: feed.publicKey,
      MAREVO_TEST_CA_FILE: caFile,
      MAREVO_UPDATE_IDLE_SECONDS: '0',
      LANGUAGE: 'en',
    },
    { executable: exe },
  );
  return { folder, exe, artifact, feed, run, startedAt: Date.now(), original: readFileSync(exe) };
}

async function closeOffered(offered) {
  if (!offered) return;
  await stopProgram(offered.run);
  await offered.feed?.close();
  removeScratch(offered.folder);
}

let working;
let exitsAtOnce;

before(async () => {
  requireDisplay();
  [working, exitsAtOnce] = await Promise.all([
    programOffered((exe) => Buffer.concat([readFileSync(exe), Buffer.from('\nmarevo update test marker 0.1.3\n')])),
    // A real program of the system's that ends as soon as it starts.
    programOffered(() => readFileSync('/bin/true')),
  ]);
});

after(async () => {
  await Promise.all([closeOffered(working), closeOffered(exitsAtOnce)]);
});

describe('an update found by the automatic check', () => {
  let feed;
  let run;
  let exe;
  let artifact;
  let restarted = [];
  let exitedAt;
  let startedAt;

  before(() => {
    ({ feed, run, exe, artifact, startedAt } = working);
  });

  after(async () => {
    for (const pid of restarted) {
      try {
        process.kill(pid, 'SIGTERM');
      } catch {
        // Already gone.
      }
    }
    await Promise.all(restarted.map((pid) => eventually(() => ended(pid), `process ${pid} to end`, 20000).catch(() => {})));
  });

  test('the old process exits 0 once the new file runs with exactly --after-update', async () => {
    // The feed offers the release once; later checks find nothing.
    await eventually(
      () => {
        if (feed.requests.some((r) => r.target === '/latest.json')) feed.route('GET /latest.json', undefined);
        return run.exit !== null;
      },
      'the old process to exit',
      INSTALLED_WITHIN_MS,
    );
    exitedAt = Date.now();
    assert.deepEqual(run.exit, { code: 0, signal: null }, run.stderr);
    assert.ok(exitedAt - startedAt >= FIRST_CHECK_MS, `exited after ${exitedAt - startedAt} ms, before the first check was due`);
    restarted = processesWith([exe, '--after-update']);
    assert.equal(restarted.length, 1, `one restarted process: ${JSON.stringify(restarted)}`);
    assert.deepEqual(
      feed.requests.map((r) => `${r.method} ${r.target}`),
      ['GET /latest.json', 'GET /Marevo-0.1.3-portable'],
    );
  });

  test('the new file is the feed one, 0755, and the leftovers go', async () => {
    assert.ok(exitedAt, 'the old process exited');
    const installed = readFileSync(exe);
    assert.equal(sha256(installed), sha256(artifact));
    assert.equal(statSync(exe).mode & 0o7777, 0o755);
    await eventually(() => !existsSync(`${exe}.old`), 'the old file to be removed', 10000);
    assert.equal(existsSync(`${exe}.update`), false);
    assert.equal(ended(restarted[0]), false, 'the new process runs on');
  });

  test('the log tells the check, the find, the wait and the install', () => {
    assert.deepEqual(logMessages(run), ['check (auto)', 'found 0.1.3 and verified', '0.1.3 staged, waiting for idle', 'installed 0.1.3, restarting']);
  });
});

describe('a verified release that exits at once', () => {
  const failure = 'new program ended before it was ready (exit code 0)';

  test('the old program takes its place back, runs on and logs why', async () => {
    const { run, exe, original, feed } = exitsAtOnce;
    await eventually(
      () => {
        if (feed.requests.some((r) => r.target === '/latest.json')) feed.route('GET /latest.json', undefined);
        return logMessages(run).length >= 4 || run.exit !== null;
      },
      'the install to end',
      INSTALLED_WITHIN_MS,
    );
    assert.equal(run.exit, null, run.stderr);
    assert.deepEqual(logMessages(run), ['check (auto)', 'found 0.1.3 and verified', '0.1.3 staged, waiting for idle', `install failed: ${failure}`]);
    assert.ok(run.stderr.includes(`Marevo: update install: ${failure}\n`), run.stderr);
    assert.equal(sha256(readFileSync(exe)), sha256(original));
    assert.equal(statSync(exe).mode & 0o7777, 0o755);
    assert.equal(existsSync(`${exe}.old`), false);
    assert.equal(existsSync(`${exe}.update`), false);
    assert.deepEqual(processesWith([exe, '--after-update']), []);
  });
});
