// The studio window on an X display, for the desktop tests: finding it by
// its title, its rectangle and state, and the pointer moves that open and
// resize it.
import { windowInfo, x11 } from '../support/x11.mjs';
import { grab, tankRect } from '../support/tank-screen.mjs';
import { eventually, sleep } from './program.mjs';

// The studio's window title in each language (the suites start the program
// in English); it follows the language the user chooses.
export const STUDIO_TITLES = Object.freeze({
  en: 'Marevo · Aquarium Studio',
  'zh-CN': 'Marevo · 水族工作台',
  'zh-TW': 'Marevo · 水族工作台',
  ja: 'Marevo · アクアリウムスタジオ',
  ko: 'Marevo · 아쿠아리움 작업실',
  es: 'Marevo · Estudio del acuario',
});
export const STUDIO_TITLE = STUDIO_TITLES.en;

// The ids of the client windows whose title is `title` (visible or not).
export function windowsNamed(title, env = process.env) {
  const escaped = title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  return x11('xdotool', ['search', '--name', `^${escaped}$`], env)
    .split('\n')
    .map((line) => line.trim())
    .filter(Boolean);
}

// The studio's windows under whichever language's title they carry.
export const studioWindows = (env = process.env) => [...new Set(Object.values(STUDIO_TITLES))].flatMap((title) => windowsNamed(title, env));

// A window's rectangle on the screen and whether it is mapped, or null when
// the window is gone.
export function windowState(id, env = process.env) {
  return windowInfo(['-id', id], env);
}

export function windowProps(id, names, env = process.env) {
  return x11('xprop', ['-id', id, ...names], env);
}

// The mini tank's quick actions are centred at the top of the window, the
// studio button first; their width follows the language. The row through
// them is read off the screen: from the middle leftwards, the actions end
// where the black behind the transparent tank begins. While the row is
// still black (nothing painted yet) there is no point: a guess at the
// middle would press the wallpaper button beside it.
function studioButtonPoint(env) {
  const tank = tankRect(env);
  if (!tank) throw new Error('the tank window is not on the screen');
  const y = tank.y + 26;
  const { image } = grab({ x: tank.x, y, width: tank.width, height: 1 }, env);
  const dark = (x) => Math.max(image.data[x * 4], image.data[x * 4 + 1], image.data[x * 4 + 2]) < 4;
  const middle = Math.floor(tank.width / 2);
  let left = null;
  let gap = 0;
  for (let x = middle; x >= 0 && gap < 12; x--) {
    if (dark(x)) gap++;
    else {
      gap = 0;
      left = x;
    }
  }
  return left === null ? null : { x: tank.x + left + 12, y };
}

// Clicks the studio button; false while the quick actions are not on the
// screen yet.
export function clickStudioButton(env = process.env) {
  const point = studioButtonPoint(env);
  if (!point) return false;
  x11('xdotool', ['mousemove', String(point.x), String(point.y), 'click', '1'], env);
  return true;
}

// Clicks the studio button until the window titled `title` is mapped and
// answers its id. The tank page may not answer clicks before its first
// frame; the clicks are far apart, so none is still on its way once the
// studio shows (a late one would place it again).
export async function openStudioByButton(title, env = process.env) {
  return eventually(async () => {
    if (!clickStudioButton(env)) return null;
    const end = Date.now() + 8000;
    while (Date.now() < end) {
      const shown = windowsNamed(title, env).find((id) => windowState(id, env)?.viewable);
      if (shown) return shown;
      await sleep(100);
    }
    return null;
  }, `the window "${title}" to map`);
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
