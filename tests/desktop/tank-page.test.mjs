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

  const said = (text) => run.lines.filter((line) => line.endsWith(`CONSOLE LOG ${text}`)).length;

  test('the mini tank window shows the aquarium, not a blank page', async () => {
    await eventually(() => run.lines.some((line) => line.includes('CONSOLE LOG marevo tank-state ')), 'the page to get the tank state');
    // The page says when its first frame with water is on the screen; the
    // screen follows within moments.
    await eventually(() => said('marevo first-frame') > 0, 'the first frame', 240000);
    const rect = tankRect();
    const shot = await eventually(
      () => {
        const taken = grab(rect);
        return showsAquarium(taken.image) && taken;
      },
      'the aquarium on the screen after the first frame',
      5000,
    );
    mkdirSync(shots, { recursive: true });
    writeFileSync(join(shots, 'tank-page-mini.png'), shot.png);
    assert.equal(shot.image.width, rect.width);
    await eventually(() => said('marevo full-picture') > 0, 'the full picture', 240000);
    assert.equal(said('marevo first-frame'), 1, 'the first frame is said once');
    assert.equal(said('marevo full-picture'), 1);
    const refused = run.lines.filter((line) => /SECURITY ERROR|Refused to/.test(line));
    assert.deepEqual(refused, []);
  });
});
