// Running an X tool for the desktop tests and the screenshot run.
import { execFileSync } from 'node:child_process';

// An X tool's output, or '' when it fails (e.g. no such window yet). `env`
// names another display.
export function x11(tool, args, env = process.env) {
  try {
    return execFileSync(tool, args, { encoding: 'utf8', env, stdio: ['ignore', 'pipe', 'pipe'] });
  } catch {
    return '';
  }
}

// Moves the pointer to (x, y) and returns once it is there. xdotool's own
// wait (--sync) waits for a motion, which never comes when the pointer is
// there already: it gives up only after about 15 s.
export function movePointer(x, y, env = process.env) {
  const at = /X=(-?\d+)\s+Y=(-?\d+)/.exec(x11('xdotool', ['getmouselocation', '--shell'], env));
  if (at && Number(at[1]) === Number(x) && Number(at[2]) === Number(y)) return;
  x11('xdotool', ['mousemove', '--sync', String(x), String(y)], env);
}

// Moves the pointer to (x, y) and clicks `button` there.
export function clickAt(x, y, button = 1, env = process.env) {
  movePointer(x, y, env);
  x11('xdotool', ['click', String(button)], env);
}

// A window's rectangle on the screen and whether it is mapped, as xwininfo
// tells it for `select` (['-id', id] or ['-name', title]); null when there
// is no such window.
export function windowInfo(select, env = process.env) {
  const info = x11('xwininfo', select, env);
  if (!info) return null;
  const field = (name) => Number(new RegExp(`${name}:\\s+(-?\\d+)`).exec(info)[1]);
  return {
    x: field('Absolute upper-left X'),
    y: field('Absolute upper-left Y'),
    width: field('Width'),
    height: field('Height'),
    viewable: info.includes('IsViewable'),
  };
}
