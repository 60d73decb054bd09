// Key counting in the real program on the X display: presses typed on the
// server's keyboard pay copper into the shared wallet and typing progress
// into the vault; while the cat application runs they pay 30 % more
// progress and no copper; presses made up through XTEST pay nothing.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { buildDir } from '../support/build.mjs';
import { eventually, requireDisplay, startProgram, stopProgram } from './program.mjs';

const pressKeys = join(buildDir, 'marevo_press_keys');
// The writer pays every 5 s.
const PAID_WITHIN_MS = 6000;

function typed(count) {
  execFileSync(pressKeys, [String(count)], { stdio: ['ignore', 'pipe', 'pipe'] });
}

function progressReports(run) {
  return run.lines.map((line) => /CONSOLE LOG marevo typing-progress (.*)$/.exec(line)?.[1]).filter((v) => v !== undefined);
}

describe('key counting (gtk shell)', () => {
  let run;
  let syncFolder;
  let catWriter = null;

  const walletCopper = () => {
    try {
      return JSON.parse(readFileSync(join(syncFolder, 'wallet.json'), 'utf8')).copper;
    } catch {
      return null;
    }
  };
  const lastProgress = () => {
    const reports = progressReports(run);
    return reports.length ? reports[reports.length - 1] : null;
  };
  // What the cat application writes while it runs, renamed into place so
  // the program never reads half a record.
  const writeCatWindow = () => {
    const record = { v: 1, ts: Date.now(), pid: process.pid, rect: { x: 0, y: 0, w: 200, h: 200 }, dpi: 1, visible: true };
    const temporary = join(syncFolder, 'cat-window.json.tmp');
    writeFileSync(temporary, JSON.stringify(record));
    renameSync(temporary, join(syncFolder, 'cat-window.json'));
  };

  before(async () => {
    requireDisplay();
    run = startProgram(['--shell=gtk', '--dev-window=studio=dev/typing-progress.html']);
    syncFolder = join(run.home, 'roaming', 'Brambel', 'sync');
    mkdirSync(syncFolder, { recursive: true });
    await eventually(() => {
      if (run.exit) throw new Error(`marevo exited early (${JSON.stringify(run.exit)}): ${run.stderr}`);
      return lastProgress() === '0';
    }, 'the progress page to read the vault');
    assert.doesNotMatch(run.stderr, /key count|XInput|X display/);
  });

  after(async () => {
    if (catWriter) clearInterval(catWriter);
    await stopProgram(run);
  });

  test('ten typed presses pay ten copper and ten keys of progress', async () => {
    typed(10);
    await eventually(() => walletCopper() === 10, 'ten copper in wallet.json', PAID_WITHIN_MS);
    const wallet = JSON.parse(readFileSync(join(syncFolder, 'wallet.json'), 'utf8'));
    assert.equal(wallet.totalEarnedCopper, 10);
    await eventually(() => lastProgress() === '10', 'typing progress 10');
  });

  test('presses made up through XTEST pay nothing', async () => {
    execFileSync('xdotool', ['key', '--repeat', '10', '--delay', '20', 'Shift_L']);
    // The program reads the presses in the server's order, so the payment
    // of one typed press after them pays every press counted before it.
    typed(1);
    await eventually(() => walletCopper() > 10, 'the typed press paid', PAID_WITHIN_MS);
    assert.equal(walletCopper(), 11);
    await eventually(() => lastProgress() !== '10', 'typing progress to change');
    assert.equal(lastProgress(), '11');
  });

  test('while the cat application runs, ten presses give thirteen keys and no copper', async () => {
    writeCatWindow();
    catWriter = setInterval(writeCatWindow, 1000);
    typed(10);
    await eventually(() => lastProgress() !== '11' && lastProgress(), 'typing progress to change', PAID_WITHIN_MS);
    assert.equal(lastProgress(), '24');
    assert.equal(walletCopper(), 11);
  });
});
