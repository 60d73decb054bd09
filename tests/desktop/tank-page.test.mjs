// The tank page in the real program's mini tank window (GTK/WebKitGTK on
// Xvfb): the aquarium draws on the screen inside the window's rectangle.
// Without a window manager the stacking is the creation order, so a window
// opened after the tank lies over it: one over the whole screen stops the
// tank's drawing.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { eventually, program, requireDisplay, sleep, startProgram, stopProgram, tankReady } from './program.mjs';
import { grab, showsAquarium, tankRect } from '../support/tank-screen.mjs';
import { windowInfo } from '../support/x11.mjs';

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

  // The budgets the tank page was given, each with the frames drawn before.
  const budgets = () =>
    run.lines
      .map((line) => /CONSOLE LOG marevo render-budget (\d+) (-?\d+)$/.exec(line))
      .filter(Boolean)
      .map(([, fps, frame]) => ({ fps: Number(fps), frame: Number(frame) }));
  const nextBudget = (fps, what, timeoutMs) => {
    const from = budgets().length;
    return eventually(
      () => {
        if (run.exit) throw new Error(`marevo exited early (${JSON.stringify(run.exit)}): ${run.stderr}`);
        return budgets()
          .slice(from)
          .find((b) => b.fps === fps);
      },
      what,
      timeoutMs,
    );
  };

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

  test('a full-screen window opened after the tank stops its drawing', async () => {
    await eventually(() => tankReady(run), 'the full picture and the decor', 240000);
    assert.equal(budgets().at(-1)?.fps, 60, JSON.stringify(budgets()));
    // xmessage draws a border of its own around the client area, which
    // lies on the screen's edge here.
    const cover = spawn('xmessage', ['-title', 'marevo-cover', '-geometry', '1920x1080+0+0', '-bg', 'black', ' '], { stdio: 'ignore' });
    try {
      const from = budgets().length;
      const stopping = nextBudget(0, 'the budget 0 under the full-screen window', 30000);
      await eventually(() => windowInfo(['-name', 'marevo-cover'])?.viewable, 'the full-screen window to map', 30000);
      const stopped = await stopping;
      // The first budget the page was told after the cover is the stop.
      assert.deepEqual(budgets().slice(from)[0], stopped, JSON.stringify(budgets()));
      // Time for frames to be drawn, were the covered tank still drawing.
      await sleep(3000);
      const resuming = nextBudget(60, 'the budget 60 once the window is gone', 30000);
      cover.kill();
      const resumed = await resuming;
      assert.equal(resumed.frame, stopped.frame, 'nothing was drawn while the tank was covered');
    } finally {
      cover.kill();
    }
  });
});
