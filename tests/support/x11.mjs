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
