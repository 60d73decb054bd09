// A display of its own with a window manager (Xvfb + openbox), for the
// desktop tests that need maximise and close. A manager sets a work area,
// which would move the tank in the other tests, so they keep their own
// display without one. The tray test takes a display of its own the same
// way, with a system tray in place of the manager.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { x11 } from '../support/x11.mjs';
import { eventually, sleep } from './program.mjs';

function exited(child) {
  return child.exitCode !== null || child.signalCode !== null;
}

async function stopChild(child) {
  if (!child || exited(child)) return;
  child.kill('SIGTERM');
  await new Promise((done) => (exited(child) ? done() : child.once('exit', done)));
}

// Starts Xvfb on a free display number (above the ones make test's own
// display takes) and answers its environment and the server. Another run
// may take the same number at the same moment: a server that ends at once
// means the next is tried.
export async function startXvfb() {
  for (let n = 141; n < 200; n++) {
    if (existsSync(`/tmp/.X${n}-lock`) || existsSync(`/tmp/.X11-unix/X${n}`)) continue;
    // No screen saver: the tank stops drawing while one runs. No reset when
    // the last client leaves: a reset drops every client still connecting.
    const xvfb = spawn('Xvfb', [`:${n}`, '-screen', '0', '1920x1080x24', '-s', '0', '-noreset', '-nolisten', 'tcp'], { stdio: 'ignore' });
    const env = { ...process.env, DISPLAY: `:${n}` };
    let up = false;
    for (let i = 0; i < 200 && !exited(xvfb); i++) {
      if (x11('xdpyinfo', [], env)) {
        up = true;
        break;
      }
      await sleep(100);
    }
    if (up && !exited(xvfb)) return { env, xvfb };
    await stopChild(xvfb);
  }
  throw new Error('no free X display number for Xvfb (:141 to :199)');
}

// A display of its own with `command` (a program that serves the display:
// a window manager, a system tray) running on it, answered once `ready`
// says the program has taken the display.
export function startDisplayWith(command, args, ready, what) {
  return startDisplayWithAll([{ command, args, ready, what }]);
}

// The same with several such programs, started in order, each once the one
// before has taken the display.
export async function startDisplayWithAll(helpers) {
  const { env, xvfb } = await startXvfb();
  const started = [];
  const stop = async () => {
    for (const child of started.reverse()) await stopChild(child);
    await stopChild(xvfb);
  };
  try {
    for (const { command, args, ready, what } of helpers) {
      const helper = spawn(command, args, { env, stdio: 'ignore' });
      started.push(helper);
      await eventually(
        () => {
          if (exited(helper)) throw new Error(`${command} ended at start`);
          return ready(env);
        },
        what,
        30000,
      );
    }
  } catch (error) {
    await stop();
    throw error;
  }
  return { env, stop };
}

const OPENBOX = Object.freeze({
  command: 'openbox',
  args: ['--sm-disable'],
  ready: (env) => x11('wmctrl', ['-m'], env).includes('Openbox'),
  what: 'openbox to manage the display',
});

export function startOpenboxDisplay() {
  return startDisplayWithAll([OPENBOX]);
}

// Openbox with a system tray beside it: `tray` is {command, args, ready,
// what} for the tray host.
export function startOpenboxDisplayWith(tray) {
  return startDisplayWithAll([OPENBOX, tray]);
}
