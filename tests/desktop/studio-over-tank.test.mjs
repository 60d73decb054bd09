// The studio stands over the tank under a window manager (openbox on an
// Xvfb display of its own), although the tank is kept above other windows:
// opened by the centred mini tank's studio button and by the command the
// giant tank's button sends, it is the top window of the stacking order;
// hidden again, it leaves the tank on top and still kept above. The studio
// label holds the command page, which pauses between steps until a key is
// pressed in it, so the windows can be looked at in each state.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { eventually, program, startProgram, stopProgram, tankCommandPage, tankReady } from './program.mjs';
import { x11 } from '../support/x11.mjs';
import { grab, tankRect } from '../support/tank-screen.mjs';
import { startOpenboxDisplay } from './openbox-display.mjs';
import { openStudioByButton, windowProps, windowState, windowsNamed } from './studio-screen.mjs';

const DEV_TITLE = 'Marevo · studio';
const STEPS = [
  ['set_tank_dock', { centered: true }],
  ['hide_studio', {}],
  ['pause'],
  ['set_tank_tier', { tier: 'wallpaper' }],
  ['hide_studio', {}],
  ['toggle_studio', { selected: null, force: true }],
  ['pause'],
  ['hide_studio', {}],
];
const shots = join(dirname(program), 'screenshots', 'desktop');

// The managed windows from bottom to top, as decimal ids.
function stacking(env) {
  const text = x11('xprop', ['-root', '_NET_CLIENT_LIST_STACKING'], env);
  return [...text.matchAll(/0x[0-9a-f]+/gi)].map((m) => String(Number.parseInt(m[0], 16)));
}

const topWindow = (env) => stacking(env).at(-1) ?? null;
const keptAbove = (id, env) => windowProps(id, ['_NET_WM_STATE'], env).includes('_NET_WM_STATE_ABOVE');

function shoot(name, env) {
  mkdirSync(shots, { recursive: true });
  const { png } = grab({ x: 0, y: 0, width: 1920, height: 1080 }, env);
  writeFileSync(join(shots, name), png);
}

describe('the studio over the tank under openbox', () => {
  let display;
  let run;
  let tank;
  let studio;

  const logged = (text) => run.lines.some((line) => line.endsWith(`CONSOLE LOG marevo ${text}`));
  const errors = () => run.lines.filter((line) => /CONSOLE LOG marevo tank-command \d+ \S+ error/.test(line));
  // Ends the pause the command page waits in: a key pressed in the studio.
  const resume = () => x11('xdotool', ['windowfocus', '--sync', studio, 'key', 'space'], display.env);

  before(async () => {
    display = await startOpenboxDisplay();
    run = startProgram(['--shell=gtk', tankCommandPage(STEPS)], { DISPLAY: display.env.DISPLAY });
    await eventually(() => {
      if (run.exit) throw new Error(`marevo exited early (${JSON.stringify(run.exit)}): ${run.stderr}`);
      return tankRect(display.env);
    }, 'the tank window to map');
    // GTK gives the program's leader window the same name: the tank is the
    // one the manager manages.
    tank = await eventually(() => windowsNamed('Marevo', display.env).find((id) => stacking(display.env).includes(id)), 'the managed tank window');
    [studio] = windowsNamed(DEV_TITLE, display.env);
    // The tank page answers its buttons once it has drawn.
    await eventually(() => tankReady(run), 'the full picture and the decor', 240000);
    await eventually(() => logged('tank-commands paused 2'), 'the command page to dock the tank in the centre and hide the studio');
  });

  after(async () => {
    await stopProgram(run);
    await display?.stop();
  });

  test("the centred mini tank's studio button brings the studio up over the tank", async () => {
    assert.ok(tank && studio, 'both windows exist');
    assert.equal(windowState(studio, display.env)?.viewable, false, 'the studio starts hidden');
    assert.equal(await openStudioByButton(DEV_TITLE, display.env), studio);
    try {
      await eventually(() => topWindow(display.env) === studio, 'the studio to be the top window', 30000);
      assert.ok(stacking(display.env).includes(tank), 'the tank is still managed');
      assert.ok(keptAbove(tank, display.env), 'the mini tank is still kept above other windows');
      // The centred tank and the studio beside it overlap.
      const t = tankRect(display.env);
      const s = windowState(studio, display.env);
      assert.ok(s.x + s.width > t.x, `the studio (${JSON.stringify(s)}) reaches under the tank (${JSON.stringify(t)})`);
      shoot('studio-over-centred-mini-tank.png', display.env);
    } finally {
      resume();
    }
  });

  test("the command of the giant tank's studio button brings the studio up over the giant tank", async () => {
    await eventually(() => logged('tank-commands paused 6'), 'the giant tank and the studio shown again');
    assert.deepEqual(errors(), []);
    try {
      await eventually(() => topWindow(display.env) === studio, 'the studio to be the top window over the giant tank', 30000);
      assert.ok(keptAbove(tank, display.env), 'the giant tank is still kept above other windows');
      assert.equal(windowState(studio, display.env)?.viewable, true);
      shoot('studio-over-giant-tank.png', display.env);
    } finally {
      resume();
    }
  });

  test('hidden, the studio leaves the giant tank on top and kept above', async () => {
    await eventually(() => logged(`tank-commands done ${STEPS.length}`), 'the command page to hide the studio');
    assert.deepEqual(errors(), []);
    await eventually(() => windowState(studio, display.env)?.viewable === false, 'the studio to be hidden', 30000);
    await eventually(() => topWindow(display.env) === tank, 'the tank to be the top window', 30000);
    assert.ok(keptAbove(tank, display.env));
  });
});
