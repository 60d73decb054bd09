// The studio window on an X display, for the desktop tests: finding it by
// its title, its rectangle and state, and the pointer moves that open and
// resize it.
import { x11 } from '../support/x11.mjs';
import { tankRect } from '../support/tank-screen.mjs';
import { sleep } from './program.mjs';

export const STUDIO_TITLE = 'Marevo · 水族工作台';

// The ids of the client windows whose title is `title` (visible or not).
export function windowsNamed(title, env = process.env) {
  const escaped = title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  return x11('xdotool', ['search', '--name', `^${escaped}$`], env)
    .split('\n')
    .map((line) => line.trim())
    .filter(Boolean);
}

// A window's rectangle on the screen and whether it is mapped, or null when
// the window is gone.
export function windowState(id, env = process.env) {
  const info = x11('xwininfo', ['-id', id], env);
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

export function windowProps(id, names, env = process.env) {
  return x11('xprop', ['-id', id, ...names], env);
}

// The mini tank's studio button sits just left of the middle of its quick
// actions, at the top of the window.
export function clickStudioButton(env = process.env) {
  const tank = tankRect(env);
  if (!tank) throw new Error('the tank window is not on the screen');
  const x = Math.round(tank.x + tank.width / 2 - 16);
  const y = tank.y + 26;
  x11('xdotool', ['mousemove', String(x), String(y), 'click', '1'], env);
}

// Presses the first button at `from`, moves in a few steps to `to` and
// lets go, as a hand would.
export async function drag(from, to, env = process.env) {
  x11('xdotool', ['mousemove', String(from.x), String(from.y), 'mousedown', '1'], env);
  await sleep(150);
  for (let step = 1; step <= 4; step++) {
    const x = Math.round(from.x + ((to.x - from.x) * step) / 4);
    const y = Math.round(from.y + ((to.y - from.y) * step) / 4);
    x11('xdotool', ['mousemove', String(x), String(y)], env);
    await sleep(80);
  }
  x11('xdotool', ['mouseup', '1'], env);
  await sleep(150);
}
