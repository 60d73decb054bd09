// Wallpaper mode on a real X desktop: an Xvfb display of its own with
// openbox, whose work area is the whole screen (no panels). Attaching the
// mini tank puts it in the manager's below layer in the cat corner;
// Alt+Shift+E takes it out again to its window place. A program holding
// the Alt+Shift+E grab first leaves the hotkey to it, and the start says
// how to leave the wallpaper instead. The render budget stops the tank's
// drawing while an opaque window covers it.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';
import { after, before, describe, test } from 'node:test';
import { buildDir } from '../support/build.mjs';
import { grab, meanColour, tankRect } from '../support/tank-screen.mjs';
import { x11 } from '../support/x11.mjs';
import { startOpenboxDisplay } from './openbox-display.mjs';
import { eventually, program, sleep, startProgram, stopProgram, tankCommandPage, tankReady } from './program.mjs';

const grabKey = join(buildDir, 'marevo_grab_key');
const setRootBackground = join(buildDir, 'marevo_set_root_background');
const shots = join(dirname(program), 'screenshots', 'desktop');
const HOTKEY_TAKEN = 'Marevo: Alt+Shift+E 注册失败，请使用托盘或工作台退出: BadAccess (attempt to access private resource denied) (os error 10)';

// The studio label holds the command page, so the attach's answer and the
// tank-state events can be read from its console.
const commandPage = tankCommandPage;

function tankStates(run) {
  return run.lines
    .map((line) => /CONSOLE LOG marevo tank-event (.*)$/.exec(line))
    .filter(Boolean)
    .map(([, json]) => JSON.parse(json));
}

function answers(run) {
  return run.lines
    .map((line) => /CONSOLE LOG marevo tank-command (\d+) (\S+) (ok|error) (.*)$/.exec(line))
    .filter(Boolean)
    .map(([, index, name, outcome, json]) => ({ index: Number(index), name, outcome, value: JSON.parse(json) }));
}

// The budgets the tank page was given, each with the frames drawn before.
function budgets(run) {
  return run.lines
    .map((line) => /CONSOLE LOG marevo render-budget (\d+) (-?\d+)$/.exec(line))
    .filter(Boolean)
    .map(([, fps, frame]) => ({ fps: Number(fps), frame: Number(frame) }));
}

// A plain window over the right part of the screen, kept above like the
// tank; answered with its X id once the manager shows it.
async function startCover(env) {
  const child = spawn('xmessage', ['-title', 'marevo-cover', '-geometry', '720x1080+1200+0', '-bg', 'black', ' '], {
    env,
    stdio: 'ignore',
  });
  const id = await eventually(() => /Window id: (0x[0-9a-f]+)/.exec(x11('xwininfo', ['-name', 'marevo-cover'], env))?.[1], 'the covering window to map', 30000);
  x11('wmctrl', ['-i', '-r', id, '-b', 'add,above'], env);
  return {
    id,
    opacity(value) {
      x11('xprop', ['-id', id, '-f', '_NET_WM_WINDOW_OPACITY', '32c', '-set', '_NET_WM_WINDOW_OPACITY', value], env);
    },
    stop() {
      child.kill();
    },
  };
}

// The tank window's _NET_WM_STATE: the window tankRect reads, by its id.
function tankWindowState(env) {
  const id = /Window id: (0x[0-9a-f]+)/.exec(x11('xwininfo', ['-name', 'Marevo'], env))?.[1];
  return id ? x11('xprop', ['-id', id, '_NET_WM_STATE'], env) : '';
}

// The desktop background as GNOME would keep it, in a keyfile of its own:
// a picture of one colour over a background colour of another.
const WALLPAPER_RGB = [200, 50, 150];
function desktopBackground() {
  const home = mkdtempSync(join(tmpdir(), 'marevo-background-'));
  const picture = join(home, 'wallpaper.png');
  execFileSync('convert', ['-size', '64x48', `xc:rgb(${WALLPAPER_RGB.join(',')})`, `PNG24:${picture}`]);
  mkdirSync(join(home, 'config', 'glib-2.0', 'settings'), { recursive: true });
  writeFileSync(
    join(home, 'config', 'glib-2.0', 'settings', 'keyfile'),
    `[org/gnome/desktop/background]\npicture-uri='file://${picture}'\npicture-options='zoom'\nprimary-color='#204060'\n`,
  );
  return {
    env: { GSETTINGS_BACKEND: 'keyfile', XDG_CONFIG_HOME: join(home, 'config') },
    remove: () => rmSync(home, { recursive: true, force: true }),
  };
}

// GNOME's settings naming a picture that is not there, as on a desktop
// that only has the schema installed.
function noDesktopPicture() {
  const home = mkdtempSync(join(tmpdir(), 'marevo-background-'));
  mkdirSync(join(home, 'config', 'glib-2.0', 'settings'), { recursive: true });
  writeFileSync(
    join(home, 'config', 'glib-2.0', 'settings', 'keyfile'),
    `[org/gnome/desktop/background]\npicture-uri='file://${join(home, 'missing.png')}'\npicture-options='zoom'\n`,
  );
  return {
    env: { GSETTINGS_BACKEND: 'keyfile', XDG_CONFIG_HOME: join(home, 'config') },
    remove: () => rmSync(home, { recursive: true, force: true }),
  };
}

// The helper that publishes a root background pixmap as wallpaper setters
// do; each command is answered once the server has it.
function startRootBackground(env) {
  const child = spawn(setRootBackground, [], { env, stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', (line) => line === 'done' && waiting.shift()?.());
  return {
    send(command) {
      return new Promise((done, fail) => {
        waiting.push(done);
        child.once('exit', (code) => fail(new Error(`marevo_set_root_background ended (${code})`)));
        child.stdin.write(`${command}\n`);
      });
    },
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      child.stdin.end();
      await new Promise((done) => child.once('exit', done));
    },
  };
}

// Starts the helper that grabs Alt+Shift+E, answered once it holds the grab.
async function startGrab(env) {
  const child = spawn(grabKey, [], { env, stdio: ['pipe', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => (stderr += d));
  const lines = createInterface({ input: child.stdout });
  await new Promise((done, fail) => {
    lines.on('line', (line) => line === 'grabbed' && done());
    child.once('exit', (code) => fail(new Error(`marevo_grab_key ended (${code}): ${stderr}`)));
  });
  return {
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      child.stdin.end();
      await new Promise((done) => child.once('exit', done));
    },
  };
}

function alive(run) {
  if (run.exit) throw new Error(`marevo exited early (${JSON.stringify(run.exit)}): ${run.stderr}`);
}

describe('wallpaper mode under openbox', () => {
  let display;
  let background;

  before(async () => {
    display = await startOpenboxDisplay();
    background = desktopBackground();
  });

  after(async () => {
    await display?.stop();
    background?.remove();
  });

  // A program of its own: the grab must be held before the program starts.
  test('with Alt+Shift+E taken by another program, the start reports it and goes on', async () => {
    const grab = await startGrab(display.env);
    const run = startProgram(['--shell=gtk'], { DISPLAY: display.env.DISPLAY });
    try {
      await eventually(() => {
        alive(run);
        return run.stderr.split('\n').includes(HOTKEY_TAKEN);
      }, 'the hotkey report on standard error');
      await eventually(() => {
        alive(run);
        return tankRect(display.env);
      }, 'the tank window to map');
    } finally {
      await stopProgram(run);
      await grab.stop();
    }
  });

  // One program for the rest: its command page attaches the mini tank as it
  // loads. A test that needs the tank in its window place takes it out of
  // the wallpaper itself.
  describe('the mini tank attached at start', () => {
    let run;

    before(() => {
      run = startProgram(['--shell=gtk', commandPage([['set_wallpaper_attachment', { attached: true }]])], {
        DISPLAY: display.env.DISPLAY,
        ...background.env,
      });
    });

    after(async () => {
      await stopProgram(run);
    });

    // Alt+Shift+E, unless the tank is already out; answered once it stands
    // in its window place.
    async function leaveWallpaper() {
      await eventually(() => {
        alive(run);
        return answers(run).length > 0;
      }, 'the attach to answer');
      if (tankStates(run).at(-1)?.attached !== false) {
        x11('xdotool', ['key', 'alt+shift+e'], display.env);
        await eventually(
          () => {
            alive(run);
            return tankStates(run).at(-1)?.attached === false;
          },
          'the hotkey to leave the wallpaper',
          30000,
        );
      }
      return eventually(
        () => {
          alive(run);
          const rect = tankRect(display.env);
          return rect && rect.x === 1286 ? rect : null;
        },
        'the tank back in its window place',
        30000,
      );
    }

    test('the mini tank attaches below every window in the cat corner; Alt+Shift+E takes it out', async () => {
      await eventually(() => {
        alive(run);
        return answers(run).length > 0;
      }, 'the attach to answer');
      const [attach] = answers(run);
      assert.equal(attach.outcome, 'ok', JSON.stringify(attach.value));
      assert.equal(attach.value.attached, true);
      assert.equal(attach.value.coverage, 'desktop');
      assert.ok(!run.stderr.includes('注册失败'), run.stderr);

      assert.match(tankWindowState(display.env), /_NET_WM_STATE_BELOW/);
      // No cat: the default cat box in the corner of the 1920×1080 work area.
      assert.deepEqual(tankRect(display.env), { x: 1046, y: 75, width: 690, height: 972 });

      // The page lays out the desktop picture GNOME's settings name: one
      // surface, zoomed ("fill").
      await eventually(() => {
        alive(run);
        return run.lines.some((line) => /CONSOLE LOG marevo mini-backing 1 fill$/.test(line));
      }, 'the wallpaper backdrop to be laid out');
      // Beside the glass, right of it, the window shows the picture. The
      // command page's window goes to the screen's far corner first: the
      // manager may have placed it over the tank.
      x11('wmctrl', ['-r', 'Marevo · studio', '-e', '0,0,0,-1,-1'], display.env);
      const beside = () => meanColour(grab(tankRect(display.env), display.env).image, [0.92, 0.4, 1, 0.6]);
      let seenBeside = null;
      await eventually(
        () => {
          alive(run);
          seenBeside = beside();
          return seenBeside.every((c, k) => Math.abs(c - WALLPAPER_RGB[k]) < 24);
        },
        'the picture beside the glass',
        60000,
      ).catch(() => {});
      assert.deepEqual(
        seenBeside.map((c, k) => Math.abs(c - WALLPAPER_RGB[k]) < 24),
        [true, true, true],
        `beside the glass: ${seenBeside.map(Math.round)}`,
      );

      x11('xdotool', ['key', 'alt+shift+e'], display.env);
      await eventually(
        () => {
          alive(run);
          return tankStates(run).some((state) => state.attached === false);
        },
        'the hotkey to leave the wallpaper',
        30000,
      );
      await eventually(
        () => {
          const rect = tankRect(display.env);
          return rect && rect.x === 1286 ? rect : null;
        },
        'the tank back in its window place',
        30000,
      );
      assert.deepEqual(tankRect(display.env), { x: 1286, y: 0, width: 634, height: 1076 });
      assert.doesNotMatch(tankWindowState(display.env), /_NET_WM_STATE_BELOW/);
    });

    test('a new work area re-places the detached tank', async () => {
      await leaveWallpaper();
      const workArea = (area) => x11('xprop', ['-root', '-f', '_NET_WORKAREA', '32c', '-set', '_NET_WORKAREA', area], display.env);
      const standsAt = (height) =>
        eventually(
          () => {
            alive(run);
            const rect = tankRect(display.env);
            return rect && rect.height === height ? rect : null;
          },
          `the tank ${height} px high`,
          30000,
        );
      try {
        // As a panel appearing at the bottom would make the manager set it.
        workArea('0, 0, 1920, 1000');
        await standsAt(996);
        assert.deepEqual(tankRect(display.env), { x: 1286, y: 0, width: 634, height: 996 });
      } finally {
        // The panel goes away again: the whole screen, as openbox set it.
        workArea('0, 0, 1920, 1080');
      }
      await standsAt(1076);
    });

    test('an opaque window over the tank stops its drawing; a translucent one lets it draw', async () => {
      await leaveWallpaper();
      await eventually(() => tankReady(run), 'the full picture and the decor', 240000);
      // The attach and the hotkey hide the tank for a moment, so a pass may
      // have stopped it on the way; the tank standing uncovered draws.
      await eventually(() => budgets(run).at(-1)?.fps === 60, 'the uncovered tank to draw', 10000).catch(() => {});
      assert.equal(budgets(run).at(-1)?.fps, 60, JSON.stringify(budgets(run)));

      const next = async (fps, what, timeoutMs) => {
        const from = budgets(run).length;
        return eventually(
          () => {
            alive(run);
            return budgets(run)
              .slice(from)
              .find((b) => b.fps === fps);
          },
          what,
          timeoutMs,
        );
      };
      const from = budgets(run).length;
      const cover = await startCover(display.env);
      try {
        const stopped = await next(0, 'the budget 0 under the window', 30000);
        // The first budget the page was told after the cover is the stop.
        assert.deepEqual(budgets(run).slice(from)[0], stopped, JSON.stringify(budgets(run)));
        // Time for frames to be drawn, were the covered tank still drawing.
        await sleep(3000);
        cover.opacity('0xF9000000');
        const resumed = await next(60, 'the budget 60 under the translucent window', 30000);
        // Nothing was drawn while the tank was covered.
        assert.equal(resumed.frame, stopped.frame);
        await sleep(3000);
        cover.opacity('0xFA000000');
        const again = await next(0, 'the budget 0 under the barely translucent window', 30000);
        assert.ok(again.frame > resumed.frame, `drawing resumed: ${JSON.stringify([resumed, again])}`);
      } finally {
        cover.stop();
      }
    });
  });

  // Another desktop than GNOME: no picture in its settings, the wallpaper
  // published as the root's background pixmap.
  describe('the mini tank over a published root background', () => {
    const near = (seen, rgb) => seen.every((c, k) => Math.abs(c - rgb[k]) < 24);
    let root;
    let settings;
    let run;

    before(async () => {
      settings = noDesktopPicture();
      root = startRootBackground(display.env);
      await root.send('3c8c28');
      run = startProgram(['--shell=gtk', commandPage([['set_wallpaper_attachment', { attached: true }]])], {
        DISPLAY: display.env.DISPLAY,
        ...settings.env,
      });
    });

    after(async () => {
      await stopProgram(run);
      await root?.stop();
      settings?.remove();
    });

    test('the pixmap shows behind the glass and follows a new one; a freed one breaks nothing', async () => {
      // Each backdrop the page lays out from the root background.
      const fills = () => run.lines.filter((line) => /CONSOLE LOG marevo mini-backing 1 tile$/.test(line)).length;
      const filled = (count, what) =>
        eventually(() => {
          alive(run);
          return fills() >= count;
        }, what);
      await filled(1, 'the root background to be laid out');
      x11('wmctrl', ['-r', 'Marevo · studio', '-e', '0,0,0,-1,-1'], display.env);
      const beside = () => meanColour(grab(tankRect(display.env), display.env).image, [0.92, 0.4, 1, 0.6]);
      const shows = async (rgb, what) => {
        let seen = null;
        await eventually(
          () => {
            alive(run);
            seen = beside();
            return near(seen, rgb);
          },
          what,
          60000,
        ).catch(() => {});
        assert.ok(near(seen, rgb), `${what}: ${seen.map(Math.round)}`);
      };
      await shows([0x3c, 0x8c, 0x28], 'the published colour beside the glass');
      mkdirSync(shots, { recursive: true });
      writeFileSync(join(shots, 'wallpaper-root-background.png'), grab(tankRect(display.env), display.env).png);

      // A setter that publishes another picture: the page asks again.
      const fillsBefore = fills();
      await root.send('2850b4');
      await filled(fillsBefore + 1, 'the new root background to be laid out');
      await shows([0x28, 0x50, 0xb4], 'the new colour beside the glass');
      // A pixmap freed under its property cannot be read: the program goes
      // on and lays out the next one.
      const beforeFree = fills();
      await root.send('free');
      await root.send('b43c28');
      await filled(beforeFree + 1, 'the root background after a freed pixmap');
    });
  });
});
