// The tray icon of the real program in a system tray: a display of its own
// (Xvfb) with trayer as the tray host, at the top left, clear of the tank.
// The icon is embedded there; a left click opens the studio; a right click
// opens the menu, whose last item quits the program.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startDisplayWith } from './openbox-display.mjs';
import { eventually, program, startProgram, stopProgram } from './program.mjs';
import { STUDIO_TITLE, windowsNamed, windowState } from './studio-screen.mjs';
import { lumaVariance } from '../support/png.mjs';
import { grab, tankRect } from '../support/tank-screen.mjs';
import { x11 } from '../support/x11.mjs';

const PANEL = { width: 64, height: 32 };
const TRAYER = [
  ...['--edge', 'top', '--align', 'left', '--widthtype', 'pixel', '--width', String(PANEL.width)],
  ...['--heighttype', 'pixel', '--height', String(PANEL.height), '--transparent', 'false'],
  ...['--SetDockType', 'false', '--SetPartialStrut', 'false'],
];

// The window tree as xwininfo prints it: id, name, class, size, absolute
// position and depth in the tree.
function windowTree(env) {
  const windows = [];
  const line = /^(\s*)(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)): \((.*)\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)/;
  for (const text of x11('xwininfo', ['-root', '-tree'], env).split('\n')) {
    const m = line.exec(text);
    if (!m) continue;
    const [, indent, id, name, cls, width, height, x, y] = m;
    windows.push({ depth: indent.length, id, name: name ?? '', cls, width: +width, height: +height, x: +x, y: +y });
  }
  return windows;
}

// The windows below trayer's panel, where embedded icons live.
function panelChildren(env) {
  const tree = windowTree(env);
  const at = tree.findIndex((w) => w.name === 'panel' && w.cls.includes('"trayer"'));
  if (at < 0) return null;
  const inside = [];
  for (let k = at + 1; k < tree.length && tree[k].depth > tree[at].depth; k++) inside.push(tree[k]);
  return inside;
}

function isMapped(id, env) {
  return x11('xwininfo', ['-id', id], env).includes('IsViewable');
}

// Our icon in the tray: the plug named after the icon, mapped, inside the
// panel.
function embeddedIcon(env) {
  const icon = (panelChildren(env) ?? []).find((w) => w.cls.includes('"marevo"') && w.width >= 16 && w.height >= 16);
  return icon && isMapped(icon.id, env) ? icon : null;
}

// Top-level override-redirect windows that are mapped: menus and tooltips.
function popups(env) {
  const tree = windowTree(env);
  const top = Math.min(...tree.map((w) => w.depth));
  return tree
    .filter((w) => w.depth === top)
    .filter((w) => {
      const info = x11('xwininfo', ['-id', w.id], env);
      return info.includes('IsViewable') && info.includes('Override Redirect State: yes');
    });
}

describe('tray icon in a system tray (Xvfb with trayer)', () => {
  let display;
  let run;
  let icon;

  const env = () => display.env;
  const alive = () => {
    if (run.exit) throw new Error(`marevo exited early (${JSON.stringify(run.exit)}): ${run.stderr}`);
  };
  const centre = (w) => [String(w.x + Math.floor(w.width / 2)), String(w.y + Math.floor(w.height / 2))];

  before(async () => {
    display = await startDisplayWith('trayer', TRAYER, (e) => panelChildren(e) !== null, 'trayer to take the system tray');
    // The menu's texts follow the language: English, whatever the machine's.
    run = startProgram(['--shell=gtk'], { DISPLAY: env().DISPLAY, LANGUAGE: 'en' });
    await eventually(() => {
      alive();
      return tankRect(env());
    }, 'the tank window to map');
  });

  after(async () => {
    await stopProgram(run);
    await display?.stop();
  });

  test('the icon is embedded in the tray', async () => {
    icon = await eventually(() => {
      alive();
      return embeddedIcon(env());
    }, 'the tray icon to be embedded');
    // Inside the panel, no taller than it.
    assert.ok(icon.x >= 0 && icon.x + icon.width <= PANEL.width, JSON.stringify(icon));
    assert.ok(icon.y >= 0 && icon.height <= PANEL.height, JSON.stringify(icon));
  });

  test('a left click on the icon opens the studio', async () => {
    assert.ok(icon, 'the icon is embedded');
    assert.deepEqual(
      windowsNamed(STUDIO_TITLE, env()).filter((id) => windowState(id, env())?.viewable),
      [],
    );
    x11('xdotool', ['mousemove', '--sync', ...centre(icon), 'click', '1'], env());
    await eventually(() => {
      alive();
      return windowsNamed(STUDIO_TITLE, env()).some((id) => windowState(id, env())?.viewable);
    }, 'the studio window to open');
  });

  // Opens the menu with a right click on the icon: the new popup taller than
  // a tooltip (the menu has eight items).
  async function openMenu() {
    const before = new Set(popups(env()).map((w) => w.id));
    x11('xdotool', ['mousemove', '--sync', ...centre(icon), 'click', '3'], env());
    return eventually(() => {
      alive();
      return popups(env()).find((w) => !before.has(w.id) && w.height > 120 && w.width > 60);
    }, 'the tray menu to open');
  }

  // The middle of a menu's row `k` of `rows` (rows share the height).
  const row = (menu, rows, k) => [String(menu.x + Math.floor(menu.width / 2)), String(menu.y + Math.floor((menu.height * (k + 0.5)) / rows))];

  // Hovers the Lighting row (the fourth) and answers its submenu.
  async function openLighting(menu) {
    const before = new Set(popups(env()).map((w) => w.id));
    x11('xdotool', ['mousemove', '--sync', ...row(menu, 8, 3)], env());
    return eventually(() => {
      alive();
      return popups(env()).find((w) => !before.has(w.id) && w.x >= menu.x + menu.width - 10 && w.height > 60);
    }, 'the Lighting submenu to open');
  }

  test('a right click opens the menu at the icon', async () => {
    assert.ok(icon, 'the icon is embedded');
    const menu = await openMenu();
    // Placed at the icon, below the tray at the top of the screen.
    assert.ok(menu.y >= PANEL.height - 1 && menu.y < PANEL.height + 40, JSON.stringify(menu));
    assert.ok(menu.x < PANEL.width + 40, JSON.stringify(menu));
    const lights = await openLighting(menu);

    const shot = { x: 0, y: 0, width: lights.x + lights.width, height: menu.y + menu.height };
    const { png, image } = grab(shot, env());
    const shots = join(dirname(program), 'screenshots', 'desktop');
    mkdirSync(shots, { recursive: true });
    writeFileSync(join(shots, 'tray-menu.png'), png);
    // Text on the menu, not a blank box.
    assert.ok(lumaVariance(image) > 20, 'the menu shows its items');
    x11('xdotool', ['key', 'Escape', 'Escape'], env());
    await eventually(() => !popups(env()).some((w) => w.id === menu.id), 'the menu to close', 30000);
  });

  // How dark the check box at the start of row `k` of the Lighting submenu
  // is: a check mark darkens it.
  function checkInk(lights, k) {
    const rowHeight = lights.height / 4;
    const box = { x: lights.x + 4, y: lights.y + Math.round(rowHeight * k + rowHeight / 4), width: 24, height: Math.round(rowHeight / 2) };
    const { image } = grab(box, env());
    let dark = 0;
    for (let i = 0; i < image.data.length; i += 4) if (image.data[i] + image.data[i + 1] + image.data[i + 2] < 240) dark++;
    return dark;
  }

  test('choosing the light scene that is already on leaves it checked', async () => {
    assert.ok(icon, 'the icon is embedded');
    let lights = await openLighting(await openMenu());
    // Daylight (checked) against Sunset (not).
    const checked = checkInk(lights, 0);
    const unchecked = checkInk(lights, 1);
    assert.ok(checked > unchecked + 10, `Daylight is checked (${checked} dark pixels against ${unchecked})`);
    const menuGone = lights.id;
    x11('xdotool', ['mousemove', '--sync', ...row(lights, 4, 0), 'click', '1'], env());
    await eventually(() => !popups(env()).some((w) => w.id === menuGone), 'the menu to close', 30000);

    const menu = await openMenu();
    lights = await openLighting(menu);
    assert.ok(checkInk(lights, 0) > checkInk(lights, 1) + 10, 'Daylight is still checked');
    x11('xdotool', ['key', 'Escape', 'Escape'], env());
    await eventually(() => !popups(env()).some((w) => w.id === menu.id), 'the menu to close', 30000);
  });

  test("the menu's last item, Quit Marevo, ends the program with 0", async () => {
    assert.ok(icon, 'the icon is embedded');
    const menu = await openMenu();
    x11('xdotool', ['mousemove', '--sync', ...row(menu, 8, 7)], env());
    x11('xdotool', ['click', '1'], env());
    await eventually(() => run.exit, 'the program to exit', 30000);
    assert.deepEqual(run.exit, { code: 0, signal: null }, run.stderr);
  });
});
