// The tank page in the real program's mini tank window (GTK/WebKitGTK on
// Xvfb): the aquarium draws on the screen inside the window's rectangle.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { eventually, program, requireDisplay, startProgram, stopProgram } from './program.mjs';
import { grab, showsAquarium, tankRect } from '../support/tank-screen.mjs';

const shots = join(dirname(program), 'screenshots', 'desktop');

describe('tank page on the desktop', () => {
  let run;

  before(async () => {
    requireDisplay();
    run = startProgram(['--shell=gtk']);
    await eventually(() => {
      if (run.exit) throw new Error(`marevo exited early (${JSON.stringify(run.exit)}): ${run.stderr}`);
      return tankRect();
    }, 'the tank window to map');
  });

  after(async () => {
    await stopProgram(run);
  });

  test('the mini tank window shows the aquarium, not a blank page', async () => {
    await eventually(() => run.lines.some((line) => line.includes('CONSOLE LOG marevo tank-state ')), 'the page to get the tank state');
    const rect = tankRect();
    const shot = await eventually(
      () => {
        const taken = grab(rect);
        return showsAquarium(taken.image) && taken;
      },
      'the aquarium on the screen',
      240000,
    );
    mkdirSync(shots, { recursive: true });
    writeFileSync(join(shots, 'tank-page-mini.png'), shot.png);
    assert.equal(shot.image.width, rect.width);
    const refused = run.lines.filter((line) => /SECURITY ERROR|Refused to/.test(line));
    assert.deepEqual(refused, []);
  });
});
