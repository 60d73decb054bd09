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
