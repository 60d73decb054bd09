// Packs earned by typing, in the real program on the X display: presses
// typed on the server's keyboard move the board's typing line, and at the
// target the vault gives a brush pack that the roll button then opens. The
// development page (dev/ink-packs.html) has opened the starter packs first
// and reports the pack row, and the ink bar's 3D thumbnails, through the
// console.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { buildDir } from '../support/build.mjs';
import { eventually, requireDisplay, startProgram, stopProgram } from './program.mjs';

const pressKeys = join(buildDir, 'marevo_press_keys');
// The writer pays every 5 s, or at once after 100 presses.
const PAID_WITHIN_MS = 6000;

const typed = (count) => execFileSync(pressKeys, [String(count)], { stdio: ['ignore', 'pipe', 'pipe'] });

function rows(run) {
  return run.lines
    .map((line) => /CONSOLE LOG marevo ink-packs (\{.*\})$/.exec(line)?.[1])
    .filter((v) => v !== undefined)
    .map((text) => JSON.parse(text));
}

describe('packs earned by typing (gtk shell)', () => {
  let run;
  const lastRow = () => rows(run).at(-1) ?? null;

  before(async () => {
    requireDisplay();
    run = startProgram(['--shell=gtk', '--dev-window=studio=dev/ink-packs.html']);
    await eventually(() => {
      if (run.exit) throw new Error(`marevo exited early (${JSON.stringify(run.exit)}): ${run.stderr}`);
      return lastRow()?.ready;
    }, 'the pack row to have opened the starter packs');
  });

  after(async () => {
    await stopProgram(run);
  });

  test('after the starter packs the roll button offers no pack and the typing line starts at 0', () => {
    assert.deepEqual(
      { ...lastRow(), info: undefined },
      { ready: true, typing: 'Typing 0 / 300', roll: 'Open ink pack (0)', rollDisabled: true, reward: '', info: undefined },
    );
  });

  test('the open ink group shows 3D thumbnails, and the page logs no error', async () => {
    const thumbs = () =>
      run.lines
        .map((line) => /CONSOLE LOG marevo ink-thumbs (\d+)\/(\d+)$/.exec(line))
        .filter(Boolean)
        .map(([, shown, open]) => ({ shown: Number(shown), open: Number(open) }))
        .at(-1);
    await eventually(() => thumbs()?.open > 0 && thumbs().shown === thumbs().open, 'a thumbnail on every button of the open group');
    assert.deepEqual(
      run.lines.filter((line) => /CONSOLE (\w+ )?ERROR|marevo ink-packs error/.test(line)),
      [],
    );
  });

  test('typed presses raise the typing line', async () => {
    typed(120);
    await eventually(() => lastRow()?.typing === 'Typing 120 / 300', 'the typing line at 120', PAID_WITHIN_MS);
    assert.equal(lastRow().roll, 'Open ink pack (0)');
  });

  test('reaching the target adds a pack, and the roll button opens it', async () => {
    const seen = rows(run).length;
    typed(180);
    await eventually(
      () =>
        rows(run)
          .slice(seen)
          .some((row) => row.reward !== ''),
      'the reveal of the earned pack',
      PAID_WITHIN_MS + 10000,
    );
    const after = rows(run).slice(seen);
    const offered = after.findIndex((row) => row.roll === 'Open ink pack (1)' && !row.rollDisabled);
    const revealed = after.findIndex((row) => row.reward !== '');
    assert.ok(offered >= 0 && offered < revealed, JSON.stringify(after));
    assert.match(after[revealed].reward, /^(New ink! \+80,000 px|Already collected: refilled \+80,000 px)$/);
    assert.equal(after[revealed].roll, 'Open ink pack (0)');
    assert.equal(after[revealed].typing, 'Typing 0 / 1,000');
  });
});
