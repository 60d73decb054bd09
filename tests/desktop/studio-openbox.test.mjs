// The studio window under a window manager (openbox on an Xvfb display of
// its own): the manager's close only hides it, the tank's studio button maps
// the very same window again, and a maximise answers the maximised state at
// once although the manager reports it later.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { eventually, startProgram, stopProgram, tankReady } from './program.mjs';
import { x11 } from '../support/x11.mjs';
import { tankRect } from '../support/tank-screen.mjs';
import { startOpenboxDisplay } from './openbox-display.mjs';
import { openStudioByButton, windowProps, windowState, windowsNamed } from './studio-screen.mjs';

// The studio label holds the command page, so the answers of the studio's
// own commands can be read from its console.
const COMMANDS = [
  ['toggle_studio', {}],
  ['toggle_studio_maximize', {}],
  ['is_studio_maximized', {}],
];
const DEV_TITLE = 'Marevo · studio';

function answers(run) {
  return run.lines
    .map((line) => /CONSOLE LOG marevo tank-command (\d+) (\S+) (ok|error) (.*)$/.exec(line))
    .filter(Boolean)
    .map(([, index, name, outcome, json]) => [Number(index), name, outcome, JSON.parse(json)]);
}

describe('studio window under openbox', () => {
  let display;
  let run;
  let studio;

  before(async () => {
    display = await startOpenboxDisplay();
    const page = `dev/tank-commands.html?run=${encodeURIComponent(JSON.stringify(COMMANDS))}`;
    run = startProgram(['--shell=gtk', `--dev-window=studio=${page}`], { DISPLAY: display.env.DISPLAY });
    await eventually(() => {
      if (run.exit) throw new Error(`marevo exited early (${JSON.stringify(run.exit)}): ${run.stderr}`);
      return tankRect(display.env);
    }, 'the tank window to map');
    // The tank page answers its buttons once it has drawn: a click before
    // that is lost, and a busy machine loses many.
    await eventually(() => tankReady(run), 'the full picture and the decor', 240000);
  });

  after(async () => {
    await stopProgram(run);
    await display?.stop();
  });

  test('toggle_studio_maximize answers true at once, and the manager maximises the studio', async () => {
    await eventually(() => run.lines.some((line) => line.includes('marevo tank-commands done')), 'the studio page to run its commands');
    assert.deepEqual(answers(run), [
      [0, 'toggle_studio', 'ok', null],
      [1, 'toggle_studio_maximize', 'ok', true],
      [2, 'is_studio_maximized', 'ok', true],
    ]);
    [studio] = windowsNamed(DEV_TITLE, display.env);
    assert.ok(studio, 'the studio window exists');
    await eventually(
      () => {
        const props = windowProps(studio, ['_NET_WM_STATE'], display.env);
        return props.includes('_NET_WM_STATE_MAXIMIZED_VERT') && props.includes('_NET_WM_STATE_MAXIMIZED_HORZ');
      },
      'openbox to report the studio maximised',
      30000,
    );
  });

  test("the manager's close hides the studio; the studio button maps the same window again", async () => {
    assert.ok(studio, 'the studio window exists');
    assert.equal(windowState(studio, display.env)?.viewable, true);
    x11('wmctrl', ['-i', '-c', `0x${Number(studio).toString(16)}`], display.env);
    await eventually(() => windowState(studio, display.env)?.viewable === false, 'the studio to be hidden', 30000);
    // Hidden, not closed: the window and its page live on.
    assert.deepEqual(windowsNamed(DEV_TITLE, display.env), [studio]);
    assert.equal(run.exit, null);
    assert.equal(await openStudioByButton(DEV_TITLE, display.env), studio);
    assert.deepEqual(windowsNamed(DEV_TITLE, display.env), [studio]);
    assert.ok(tankRect(display.env), 'the tank is still on the screen');
  });
});
