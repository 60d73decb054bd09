// The program's tray icon in trayer's panel and the menus it opens, as the
// X window tree shows them, for the desktop tests.
import { x11 } from '../support/x11.mjs';
import { eventually } from './program.mjs';

export const PANEL = { width: 64, height: 32 };
export const TRAYER = [
  ...['--edge', 'top', '--align', 'left', '--widthtype', 'pixel', '--width', String(PANEL.width)],
  ...['--heighttype', 'pixel', '--height', String(PANEL.height), '--transparent', 'false'],
  ...['--SetDockType', 'false', '--SetPartialStrut', 'false'],
];

// The menu's rows, from the top: what the host builds.
export const MENU_ROWS = 8;
export const ROW = Object.freeze({ lights: 3, help: 6, quit: 7 });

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

// The windows below trayer's panel, where embedded icons live; null before
// trayer has its panel.
export function panelChildren(env) {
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
export function embeddedIcon(env) {
  const icon = (panelChildren(env) ?? []).find((w) => w.cls.includes('"marevo"') && w.width >= 16 && w.height >= 16);
  return icon && isMapped(icon.id, env) ? icon : null;
}

// Top-level override-redirect windows that are mapped: menus and tooltips.
// Under a window manager the clients sit one level deeper, in frames; the
// popups stay at the top.
export function popups(env) {
  const tree = windowTree(env);
  const top = Math.min(...tree.map((w) => w.depth));
  return tree
    .filter((w) => w.depth === top)
    .filter((w) => {
      const info = x11('xwininfo', ['-id', w.id], env);
      return info.includes('IsViewable') && info.includes('Override Redirect State: yes');
    });
}

export const centre = (w) => [String(w.x + Math.floor(w.width / 2)), String(w.y + Math.floor(w.height / 2))];

// The middle of a menu's row `k` of `rows` (rows share the height).
export const menuRow = (menu, rows, k) => [String(menu.x + Math.floor(menu.width / 2)), String(menu.y + Math.floor((menu.height * (k + 0.5)) / rows))];

// Opens the menu with a right click on the icon: the new popup taller than
// a tooltip (the menu has eight items). `alive` throws once the program
// has ended.
export async function openTrayMenu(icon, env, alive = () => {}) {
  const before = new Set(popups(env).map((w) => w.id));
  x11('xdotool', ['mousemove', '--sync', ...centre(icon), 'click', '3'], env);
  return eventually(() => {
    alive();
    return popups(env).find((w) => !before.has(w.id) && w.height > 120 && w.width > 60);
  }, 'the tray menu to open');
}

// Hovers row `k` of the menu and answers the submenu that opens beside it.
export async function openSubmenu(menu, k, env, alive = () => {}) {
  const before = new Set(popups(env).map((w) => w.id));
  x11('xdotool', ['mousemove', '--sync', ...menuRow(menu, MENU_ROWS, k)], env);
  return eventually(() => {
    alive();
    return popups(env).find((w) => !before.has(w.id) && w.x >= menu.x + menu.width - 10 && w.height > 40);
  }, `the submenu of row ${k} to open`);
}

// Closes every open menu and waits until `menu` is gone.
export async function closeMenus(menu, env) {
  x11('xdotool', ['key', 'Escape', 'Escape'], env);
  await eventually(() => !popups(env).some((w) => w.id === menu.id), 'the menu to close', 30000);
}
