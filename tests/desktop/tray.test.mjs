// The tray icon of the real program in a system tray: a display of its own
// (Xvfb) with trayer as the tray host, at the top left, clear of the tank.
// The icon is embedded there; a left click opens the studio; a right click
// opens the menu, whose last item quits the program.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startDisplayWith } from './openbox-display.mjs';
import { eventually, program, startProgram, stopProgram } from './program.mjs';
import { STUDIO_TITLE, windowProps, windowsNamed, windowState } from './studio-screen.mjs';
import { lumaVariance } from '../support/png.mjs';
import { grab, tankRect } from '../support/tank-screen.mjs';
import { makeTestCa } from '../support/test-ca.mjs';
import { x11 } from '../support/x11.mjs';
import { MENU_ROWS, PANEL, ROW, TRAYER, centre, closeMenus, embeddedIcon, menuRow, openSubmenu, openTrayMenu, panelChildren, popups } from './tray-screen.mjs';

describe('tray icon in a system tray (Xvfb with trayer)', () => {
  let display;
  let run;
  let icon;

  const env = () => display.env;
  const alive = () => {
    if (run.exit) throw new Error(`marevo exited early (${JSON.stringify(run.exit)}): ${run.stderr}`);
  };

  before(async () => {
    display = await startDisplayWith('trayer', TRAYER, (e) => panelChildren(e) !== null, 'trayer to take the system tray');
    // The menu's texts follow the language: English, whatever the machine's.
    // An update service on a closed loopback port, so the update item has
    // something to check (a build without one only says so).
    const home = mkdtempSync(join(tmpdir(), 'marevo-desktop-'));
    const { caFile } = makeTestCa(home, 'update');
    run = startProgram(
      ['--shell=gtk'],
      {
        DISPLAY: env().DISPLAY,
        LANGUAGE: 'en',
        MAREVO_TEST_SERVICE_ORIGIN: 'https://127.0.0.1:9',
        MAREVO_TEST_UPDATE_KEY: '11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=',
        MAREVO_TEST_CA_FILE: caFile,
      },
      { home },
    );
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
    // Making the icon is quiet: GTK complains of nothing on the way.
    assert.doesNotMatch(run.stderr, /Gdk-CRITICAL|Gtk-CRITICAL/);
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

  const openMenu = () => openTrayMenu(icon, env(), alive);
  const row = menuRow;
  const openLighting = (menu) => openSubmenu(menu, ROW.lights, env(), alive);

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
    await closeMenus(menu, env());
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
    await closeMenus(menu, env());
  });

  test('the update item first asks in a box of its own, where Enter answers No', async () => {
    assert.ok(icon, 'the icon is embedded');
    const before = new Set(windowsNamed('Marevo', env()));
    const menu = await openMenu();
    const help = await openSubmenu(menu, ROW.help, env(), alive);
    // The help submenu's second row: "Check for updates".
    x11('xdotool', ['mousemove', '--sync', ...row(help, 2, 1), 'click', '1'], env());
    const box = await eventually(() => {
      alive();
      return windowsNamed('Marevo', env()).find((id) => !before.has(id) && windowState(id, env())?.viewable);
    }, 'the question to show');
    const props = windowProps(box, ['_NET_WM_WINDOW_TYPE', '_NET_WM_STATE', 'WM_TRANSIENT_FOR'], env());
    assert.match(props, /_NET_WM_WINDOW_TYPE_DIALOG/);
    assert.match(props, /_NET_WM_STATE_ABOVE/);
    assert.match(props, /WM_TRANSIENT_FOR:\s+not found/);
    x11('xdotool', ['windowfocus', '--sync', box, 'key', 'Return'], env());
    await eventually(() => !windowState(box, env())?.viewable, 'the question to close', 30000);
    // No manual check ran (the automatic one may have, 45 s after start).
    const log = join(run.home, 'roaming', 'app.marevo.aquarium', 'update.log');
    assert.ok(!existsSync(log) || !readFileSync(log, 'utf8').includes('check (manual)'));
  });

  test("the menu's last item, Quit Marevo, ends the program with 0", async () => {
    assert.ok(icon, 'the icon is embedded');
    const menu = await openMenu();
    x11('xdotool', ['mousemove', '--sync', ...row(menu, MENU_ROWS, ROW.quit)], env());
    x11('xdotool', ['click', '1'], env());
    await eventually(() => run.exit, 'the program to exit', 30000);
    assert.deepEqual(run.exit, { code: 0, signal: null }, run.stderr);
  });
});
