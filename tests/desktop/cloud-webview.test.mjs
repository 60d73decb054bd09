// What the drawing sync needs from WebKitGTK on "marevo://app", in the real
// program on Xvfb: the capability page (web/dev/capabilities.html) in two
// windows of one start, a second start on the same data folders for the
// page database. The first start runs in a network namespace of its own,
// so the test can take its default route away and give it back: WebKit
// takes the online state from the system's network monitor. The second
// start also has the studio against the test cloud, for one sync cycle.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { eventually, requireDisplay, startProgram, stopProgram } from './program.mjs';
import { startAccountCloud } from '../support/account-cloud.mjs';

const RUN_ONE = `one-${process.pid}`;
const RUN_TWO = `two-${process.pid}`;
const WORK = 'draw-desktop-koi';
const capabilityPage = (label, role, run, extra = '') => `--dev-window=${label}=dev/capabilities.html?role=${role}&run=${run}${extra}`;

// The program in a network namespace with loopback up and a default route
// through it, so it starts online; nothing leaves the namespace.
const OWN_NETWORK = ['unshare', '--net', 'sh', '-c', 'ip link set lo up && ip route add default dev lo && exec "$0" "$@"'];

function inNetwork(run, ...args) {
  execFileSync('nsenter', ['-t', String(run.child.pid), '-n', 'ip', ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
}

// The answers of the capability pages: [{role, name, value}] in order.
function answers(run) {
  return run.lines
    .map((line) => /CONSOLE LOG marevo cap (\S+) (\S+) (.*)$/.exec(line))
    .filter(Boolean)
    .map(([, role, name, value]) => ({ role, name, value: JSON.parse(value) }));
}

function answerOf(run, role, name) {
  if (run.exit) throw new Error(`marevo exited early (${JSON.stringify(run.exit)}): ${run.stderr}`);
  return answers(run).find((a) => a.role === role && a.name === name)?.value;
}

const waitFor = (run, role, name, timeoutMs) => eventually(() => answerOf(run, role, name), `${role} ${name}`, timeoutMs);

describe('WebKitGTK capabilities for the drawing sync', () => {
  let first = null;
  let second = null;
  const folder = mkdtempSync(join(tmpdir(), 'marevo-desktop-cloud-'));
  let cloud = null;

  before(async () => {
    requireDisplay();
    first = startProgram(
      ['--shell=gtk', capabilityPage('studio', 'holder', RUN_ONE, '&hide=1'), capabilityPage('check', 'waiter', RUN_ONE)],
      {},
      { launcher: OWN_NETWORK },
    );
    await waitFor(first, 'holder', 'done');
    await waitFor(first, 'waiter', 'done');
  });

  after(async () => {
    await stopProgram(first);
    await stopProgram(second);
    await cloud?.close();
    rmSync(folder, { recursive: true, force: true });
  });

  test('hashing, WebP decoding and PNG encoding answer as in a browser', () => {
    for (const role of ['holder', 'waiter']) {
      assert.deepEqual(answerOf(first, role, 'digest'), { secure: true, sha256: 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad' });
      assert.deepEqual(answerOf(first, role, 'webp'), { width: 2, height: 1, pixels: [255, 0, 0, 255, 0, 0, 255, 255] });
      assert.deepEqual(answerOf(first, role, 'png'), {
        type: 'image/png',
        signature: '89504e470d0a1a0a',
        width: 3,
        height: 2,
        pixel: [32, 192, 64, 255],
        dataUrl: 'data:image/png;base64,',
      });
    }
  });

  test('a lock held in one window keeps the other window waiting until it is let go', () => {
    assert.deepEqual(answerOf(first, 'holder', 'locks'), { present: true, role: 'holder' });
    const waiter = answerOf(first, 'waiter', 'locks');
    assert.equal(waiter.present, true);
    assert.equal(waiter.freeWhileHeld, false, 'the lock was free to the other window while held');
    assert.equal(waiter.afterRelease, true, 'the other window got the lock before the holder let go');
  });

  test('the online state follows the network, with its events', async () => {
    assert.deepEqual(answerOf(first, 'waiter', 'network'), { onLine: true, handlers: true });
    inNetwork(first, 'route', 'del', 'default');
    assert.deepEqual(await waitFor(first, 'waiter', 'offline-event', 30000), { onLine: false });
    inNetwork(first, 'route', 'add', 'default', 'dev', 'lo');
    assert.deepEqual(await waitFor(first, 'waiter', 'online-event', 30000), { onLine: true });
  });

  test('a hidden studio window tells its page it is hidden', async () => {
    assert.deepEqual(answerOf(first, 'holder', 'start').visibility, 'visible');
    assert.deepEqual(await waitFor(first, 'holder', 'visibility', 30000), { state: 'hidden', hidden: true });
    assert.deepEqual(answerOf(first, 'holder', 'hide'), { ok: true });
  });

  test('the page database keeps its rows across a restart', async () => {
    assert.deepEqual(answerOf(first, 'holder', 'database'), { found: null, wrote: RUN_ONE, back: RUN_ONE });
    const home = first.home;
    await stopProgram(first, { keepHome: true });
    first = null;
    cloud = await startAccountCloud(folder);
    const args = [
      '--shell=gtk',
      '--dev-window=studio=panel.html',
      capabilityPage('check', 'holder', RUN_TWO),
      capabilityPage('sync', 'journal', RUN_TWO, `&journal=${WORK}`),
    ];
    second = startProgram(args, cloud.env, { home });
    assert.deepEqual(await waitFor(second, 'holder', 'database'), { found: RUN_ONE, wrote: RUN_TWO, back: RUN_TWO });
  });

  test('one sync cycle of the studio waits for the lock, uploads and writes its journal row', async () => {
    assert.ok(second, 'the second start runs');
    assert.deepEqual(await waitFor(second, 'journal', 'sync-waits', 120000), { lock: 'marevo.cloud-works.v1' });
    const row = await waitFor(second, 'journal', 'sync-cycle', 120000);
    const [account] = [...cloud.accounts.values()];
    const work = account.works.get(WORK);
    assert.equal(work?.name, 'Koi');
    assert.deepEqual(row, { id: WORK, kind: 'fish', owned: true, etag: work.etag, pending: null, conflict: false });
    const refused = second.lines.filter((line) => /SECURITY ERROR|Refused to/.test(line));
    assert.deepEqual(refused, []);
  });
});
