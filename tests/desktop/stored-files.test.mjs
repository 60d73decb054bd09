// The real program with FIFOs in place of every stored file it reads at
// start: it never waits on them, says what it could not read, opens the
// tank window and leaves the FIFOs where they were. The browser shell runs
// the same start-up without a web view of its own, so no page storage is
// written into the folders.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, lstatSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { dataFolders, eventually, removeScratch, requireDisplay, startProgram, stopProgram } from './program.mjs';

function storedFiles(home) {
  const { LOCALAPPDATA, APPDATA } = dataFolders(home);
  return [
    join(LOCALAPPDATA, 'app.marevo.aquarium', 'tank-prefs.json'),
    join(LOCALAPPDATA, 'app.marevo.aquarium', 'language.json'),
    join(LOCALAPPDATA, 'Marevo', 'closed-vault', 'offline.vault'),
    join(LOCALAPPDATA, 'Marevo', 'closed-vault', 'key'),
    join(APPDATA, 'Marevo', 'local-secret', 'user.key'),
  ];
}

describe('stored files that are FIFOs', () => {
  let home;
  let run;

  before(async () => {
    requireDisplay();
    home = mkdtempSync(join(tmpdir(), 'marevo-stored-'));
    for (const file of storedFiles(home)) {
      mkdirSync(join(file, '..'), { recursive: true, mode: 0o700 });
      execFileSync('mkfifo', ['-m', '600', file]);
    }
    run = startProgram(['--shell=browser'], dataFolders(home));
    await eventually(() => {
      if (run.exit) throw new Error(`marevo exited early (${JSON.stringify(run.exit)}): ${run.stderr}`);
      return run.stderr.includes('language.json: not a regular file');
    }, 'the start-up reports');
    await eventually(() => {
      if (run.exit) throw new Error(`marevo exited early (${JSON.stringify(run.exit)}): ${run.stderr}`);
      return run.lines.some((line) => line.startsWith('window main '));
    }, 'the tank window to open');
  });

  after(async () => {
    await stopProgram(run);
    if (home) removeScratch(home);
  });

  test('start-up goes on at once and reports each file it could not read', () => {
    // The reports came while every stored file was a FIFO no one writes:
    // the start-up read none of them, or it would still be waiting.
    assert.ok(run.stderr.includes('tank-prefs.json: not a regular file'), run.stderr);
    assert.ok(run.stderr.includes('language.json: not a regular file'), run.stderr);
    // The starter grant cannot load the vault: reported, nothing written.
    assert.match(run.stderr, /^Marevo: not a regular file$/m);
  });

  test('every FIFO is still in its place', () => {
    for (const file of storedFiles(home)) assert.ok(lstatSync(file).isFIFO(), file);
  });
});
