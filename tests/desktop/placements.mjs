// Where a top-level window was mapped, as the X server reports it: xev
// listens to the root window's structure events (creation, mapping,
// configuration) from before the program starts, so a test sees the first
// placement of a window that the program's commands move at once. Without
// a window manager the top-level windows are the root's own children and
// their reported geometry is where they stand on the screen.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { x11 } from '../support/x11.mjs';
import { eventually } from './program.mjs';

const PROBE = 'MAREVO_PLACEMENT_PROBE';
const HEADER = /^(\w+) event, serial \d+, synthetic (YES|NO)/;
const WINDOW = /window (0x[0-9a-f]+)/;
const GEOMETRY = /\((-?\d+),(-?\d+)\), width (\d+), height (\d+)/;

// One event block of xev's output: its kind, the window it is about and,
// for creations and configurations, the window's rectangle.
function readEvent(block) {
  const header = HEADER.exec(block[0] ?? '');
  if (!header || header[2] === 'YES') return null;
  const detail = block.slice(1).join(' ');
  const window = WINDOW.exec(detail);
  if (!window) return null;
  const geometry = GEOMETRY.exec(detail);
  const rect = geometry && { x: Number(geometry[1]), y: Number(geometry[2]), width: Number(geometry[3]), height: Number(geometry[4]) };
  return { kind: header[1], window: Number.parseInt(window[1], 16), rect };
}

// Starts watching the display of `env`; answered once the watcher is known
// to hear the root window.
export async function watchPlacements(env = process.env) {
  const child = spawn('stdbuf', ['-oL', 'xev', '-root', '-event', 'substructure', '-event', 'property'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let complaint = '';
  child.stderr.on('data', (chunk) => (complaint = (complaint + chunk).slice(-2000)));
  const events = [];
  let heard = false;
  let block = [];
  createInterface({ input: child.stdout }).on('line', (line) => {
    if (line.trim() !== '') {
      block.push(line.trim());
      return;
    }
    if (block[0]?.startsWith('PropertyNotify') && block.join(' ').includes(PROBE)) heard = true;
    const event = readEvent(block);
    if (event) events.push(event);
    block = [];
  });
  try {
    await eventually(
      () => {
        if (child.exitCode !== null) throw new Error(`xev ended at start (${child.exitCode}): ${complaint.trim()}`);
        x11('xprop', ['-root', '-f', PROBE, '8s', '-set', PROBE, 'probe'], env);
        return heard;
      },
      'the placement watcher to listen',
      30000,
    );
  } catch (error) {
    child.kill();
    throw error;
  } finally {
    x11('xprop', ['-root', '-remove', PROBE], env);
  }
  return {
    // The rectangle `window` (an X id) stood at when it was first mapped,
    // or null while it has not been.
    mappedAt(window) {
      let rect = null;
      for (const event of events) {
        if (event.window !== window) continue;
        if (event.kind === 'MapNotify') return rect;
        if (event.kind === 'CreateNotify' || event.kind === 'ConfigureNotify') rect = event.rect;
      }
      return null;
    },
    stop() {
      child.kill();
    },
  };
}

// The X id of the window titled `title`, or null while there is none.
export function windowId(title, env = process.env) {
  const id = /Window id: (0x[0-9a-f]+)/.exec(x11('xwininfo', ['-name', title], env))?.[1];
  return id ? Number.parseInt(id, 16) : null;
}
