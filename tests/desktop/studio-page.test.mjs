// The studio page of the real program in the gtk shell, on a display of its
// own with a window manager (openbox) and a system tray (trayer), over three
// starts on the same data folders:
// 1. fresh: the guide's banner shows; skipping it finishes the guide; Español
//    chosen in the water tab relabels the tank, the studio and the tray menu;
// 2. the choice holds; no banner; "auto" follows the system locale again;
// 3. the studio not yet built: the tray's "Replay the introduction" builds
//    it and the guide shows (the event waits for the page); the title bar
//    drags the window.
// The page is driven with the pointer and keys on its real controls, at
// points of its layout at 1160 x 760; what it shows is read off the screen,
// the tray menu off the window tree and the choice off its stored file.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { after, before, describe, test } from 'node:test';
import { startOpenboxDisplayWith } from './openbox-display.mjs';
import { dataFolders, eventually, removeScratch, sleep, startProgram, stopProgram, tankReady } from './program.mjs';
import { guideBanner, skipPoint, stepPill } from './studio-banner.mjs';
import { STUDIO_TITLES, studioWindows, windowProps, windowState, windowsNamed } from './studio-screen.mjs';
import { ROW, TRAYER, centre, closeMenus, embeddedIcon, menuRow, openSubmenu, openTrayMenu, panelChildren, popups } from './tray-screen.mjs';
import { buildDir } from '../support/build.mjs';
import { grab, tankRect } from '../support/tank-screen.mjs';
import { x11 } from '../support/x11.mjs';

const STUDIO_SIZE = { width: 1160, height: 760 };
// Points of the page in the studio's own pixels. The tabs sit in the
// middle of the title bar, so the Water tab moves with every tab's label;
// the language's label heads the third box of the water tab's grid.
const WATER_TAB = { en: { x: 631, y: 20 }, es: { x: 630, y: 20 } };
const LANGUAGE_LABEL = { x: 600, y: 63 };
// Inside the draw tab's sheet, with or without the banner above it.
const DRAWING_SHEET = { x: 440, y: 270, width: 240, height: 80 };
// The board's "plant" mode button, once the banner is gone.
const PLANT_MODE = { x: 127, y: 121 };
// WebKit's own dialog is titled with the page's address.
const RAW_DIALOG_TITLE = 'JavaScript - marevo://app/panel.html';
// The title bar's brand line: no control, so a press there is the bar's.
const BAR_BRAND = { x: 60, y: 18 };
// The title bar's brand: its localised title, left of the tabs (whose
// marks move with the tab shown).
const BAR_TITLE = { x: 0, y: 4, width: 340, height: 28 };
// The water tab's first row of boxes: their headings and buttons.
const WATER_ROW = { x: 8, y: 40, width: 1144, height: 70 };
// The tank's quick actions at the top of the mini tank, without its close
// button.
const TANK_ACTIONS = { x: 120, y: 10, width: 400, height: 30 };

// A relabel comes with the host's event, with no restart, reload or focus
// to prompt it. The limit only ends the watch: how soon it comes (about
// 0.3 s here, on a quiet machine) is printed, as timed bounds belong to
// the benchmarks.
const RELABEL_LIMIT_MS = 5000;

// Share of the pixels that differ clearly between two grabs of one box.
function changedShare(a, b) {
  let changed = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    if (Math.max(Math.abs(a.data[i] - b.data[i]), Math.abs(a.data[i + 1] - b.data[i + 1]), Math.abs(a.data[i + 2] - b.data[i + 2])) > 40) changed++;
  }
  return changed / (a.data.length / 4);
}
const same = (a, b) => changedShare(a, b) < 0.002;

// Starts watching `boxes` (screen rectangles) and answers once the
// watcher has taken their first look: `changes` resolves to each box's
// time of change in ms from then (null for one that never changed within
// `limitMs`).
async function watchBoxes(boxes, limitMs, env) {
  const args = [String(limitMs), ...boxes.map((b) => `${b.x},${b.y},${b.width},${b.height}`)];
  const child = spawn(join(buildDir, 'marevo_watch_boxes'), args, { env, stdio: ['ignore', 'pipe', 'inherit'] });
  const times = boxes.map(() => null);
  let ready;
  const started = new Promise((done) => (ready = done));
  createInterface({ input: child.stdout }).on('line', (line) => {
    if (line === 'ready') ready();
    const m = /^changed (\d+) (\d+)$/.exec(line);
    if (m) times[Number(m[1])] = Number(m[2]);
  });
  const changes = new Promise((done, fail) => {
    child.once('error', fail);
    child.once('exit', (code) => (code === 0 ? done(times) : fail(new Error(`marevo_watch_boxes ended with ${code}`))));
  });
  await Promise.race([started, changes]);
  return { changes };
}

function readLanguageFile(home) {
  try {
    return readFileSync(join(dataFolders(home).LOCALAPPDATA, 'app.marevo.aquarium', 'language.json'), 'utf8');
  } catch {
    return null;
  }
}

describe('studio page in the gtk shell (openbox and a system tray)', () => {
  let display;
  let home;
  let run;
  let icon;
  let studio;
  // What the first start shows in English, to compare the later ones with.
  const english = {};
  const spanish = {};

  const env = () => display.env;
  const alive = () => {
    if (run.exit) throw new Error(`marevo exited early (${JSON.stringify(run.exit)}): ${run.stderr}`);
  };
  const studioRect = () => windowState(studio, env());
  const at = (point) => {
    const rect = studioRect();
    return { x: rect.x + point.x, y: rect.y + point.y };
  };
  const click = ({ x, y }) => x11('xdotool', ['mousemove', '--sync', String(x), String(y), 'click', '1'], env());
  const onScreen = (box, origin) => ({ x: origin.x + box.x, y: origin.y + box.y, width: box.width, height: box.height });
  const studioBox = (box) => onScreen(box, studioRect());
  const tankBox = () => onScreen(TANK_ACTIONS, tankRect(env()));
  const studioGrab = (box) => grab(studioBox(box), env()).image;
  const tankGrab = () => grab(tankBox(), env()).image;

  // A start on the shared data folders, English as the system's language,
  // up to the tank's full picture and the tray icon.
  async function start() {
    run = startProgram(['--shell=gtk'], { ...dataFolders(home), DISPLAY: env().DISPLAY, LANGUAGE: 'en' });
    await eventually(() => {
      alive();
      return tankRect(env());
    }, 'the tank window to map');
    await eventually(
      () => {
        alive();
        return tankReady(run);
      },
      'the full picture and the decor',
      240000,
    );
    icon = await eventually(() => {
      alive();
      return embeddedIcon(env());
    }, 'the tray icon to be embedded');
    studio = null;
  }

  async function restart() {
    await stopProgram(run);
    await start();
  }

  const shownStudio = () => studioWindows(env()).find((id) => windowState(id, env())?.viewable);
  // The studio's window title (taskbar, window switcher) in `code`.
  const studioTitled = (code) => eventually(() => windowsNamed(STUDIO_TITLES[code], env()).includes(studio), `the studio's window title in ${code}`, 30000);

  // The studio mapped at its size with its title bar painted (the tabs'
  // labels are text on the dark bar).
  async function studioOnScreen() {
    studio = await eventually(() => {
      alive();
      return shownStudio();
    }, 'the studio window to map');
    const rect = studioRect();
    assert.deepEqual({ width: rect.width, height: rect.height }, STUDIO_SIZE);
    await eventually(() => {
      const { data } = studioGrab({ x: 440, y: 10, width: 380, height: 20 });
      let lit = 0;
      for (let i = 0; i < data.length; i += 4) if (data[i] > 120) lit++;
      return lit > 200;
    }, 'the title bar to be painted');
  }

  async function openStudioFromTray() {
    assert.equal(shownStudio(), undefined, 'the studio is not open yet');
    x11('xdotool', ['mousemove', '--sync', ...centre(icon), 'click', '1'], env());
    await studioOnScreen();
  }

  // The menu's width follows its longest text, which follows the language.
  async function trayMenuWidth() {
    const menu = await openTrayMenu(icon, env(), alive);
    await closeMenus(menu, env());
    return menu.width;
  }

  const banner = () => guideBanner(studioRect(), env());

  function clickSkip(shown) {
    const point = skipPoint(shown);
    assert.ok(point, 'the banner shows its skip button');
    click(point);
  }

  // The draw tab's sheet is the one bright area of the page.
  function drawingSheetShown() {
    const { data } = studioGrab(DRAWING_SHEET);
    let sum = 0;
    for (let i = 0; i < data.length; i += 4) sum += data[i] + data[i + 1] + data[i + 2];
    return sum / (data.length / 4) / 3 > 150;
  }

  // The water tab, then the language's label, which focuses its select
  // without opening it (answered: how soon the tank's buttons, the studio's
  // title and its water tab changed after the key, and the water tab's
  // look just before); `key` picks from there ("End": Español, the last
  // option; "Home": automatic, the first).
  async function chooseLanguage(shownIn, key) {
    click(at(WATER_TAB[shownIn]));
    await eventually(() => !drawingSheetShown(), 'the water tab to show', 30000);
    const unfocused = studioGrab(WATER_ROW);
    click(at(LANGUAGE_LABEL));
    // The select shows its focus ring.
    const water = await eventually(
      () => {
        const now = studioGrab(WATER_ROW);
        return !same(now, unfocused) && now;
      },
      'the language select to take the focus',
      30000,
    );
    const watch = await watchBoxes([tankBox(), studioBox(BAR_TITLE), studioBox(WATER_ROW)], RELABEL_LIMIT_MS, env());
    x11('xdotool', ['key', key], env());
    const [tank, title, panel] = await watch.changes;
    return { changedAfterMs: { tank, title, water: panel }, water };
  }

  before(async () => {
    display = await startOpenboxDisplayWith({
      command: 'trayer',
      args: TRAYER,
      ready: (e) => panelChildren(e) !== null,
      what: 'trayer to take the system tray',
    });
    home = mkdtempSync(join(tmpdir(), 'marevo-studio-page-'));
    await start();
  });

  after(async () => {
    await stopProgram(run);
    await display?.stop();
    if (home) removeScratch(home);
  });

  test('first start: the guide shows at step 1; skipping it finishes it', async () => {
    english.menuWidth = await trayMenuWidth();
    english.tank = tankGrab();
    await openStudioFromTray();
    const shown = await eventually(banner, "the guide's banner");
    english.pill = stepPill(shown, env());
    assert.ok(english.pill, 'the banner shows its step');
    english.bar = studioGrab(BAR_TITLE);
    clickSkip(shown);
    await eventually(() => !banner(), 'the banner to go', 30000);
    assert.ok(drawingSheetShown(), 'the draw tab shows');
    english.skipped = true;
  });

  test('Español in the water tab relabels the tank, the studio and the tray at once, and is stored', async (t) => {
    assert.ok(english.skipped, 'the first start ran');
    const { changedAfterMs, water } = await chooseLanguage('en', 'End');
    english.water = water;
    t.diagnostic(`relabelled after ${JSON.stringify(changedAfterMs)} ms`);
    assert.ok(
      Object.values(changedAfterMs).every((ms) => ms !== null),
      JSON.stringify(changedAfterMs),
    );
    assert.ok(!same(tankGrab(), english.tank) && !same(studioGrab(BAR_TITLE), english.bar), 'the new labels stay');
    // The host stores the choice and rebuilds the menu before it answers
    // the page, so the menu is in Spanish once the pages are.
    assert.equal(readLanguageFile(home), '"es"');
    await studioTitled('es');
    spanish.menuWidth = await trayMenuWidth();
    assert.notEqual(spanish.menuWidth, english.menuWidth);
    spanish.tank = tankGrab();
    spanish.bar = studioGrab(BAR_TITLE);
    spanish.water = studioGrab(WATER_ROW);
  });

  test('after a restart the choice holds and the guide stays finished; "auto" follows the system locale again', async (t) => {
    assert.ok(spanish.bar, 'Español was chosen');
    await restart();
    assert.equal(await trayMenuWidth(), spanish.menuWidth);
    await eventually(() => same(tankGrab(), spanish.tank), 'the tank to show its buttons in Spanish', 30000);
    await openStudioFromTray();
    await eventually(() => same(studioGrab(BAR_TITLE), spanish.bar), 'the studio in Spanish', 30000);
    assert.equal(banner(), null, 'no guide after it was finished');

    const { changedAfterMs, water } = await chooseLanguage('es', 'Home');
    assert.ok(same(water, spanish.water), 'the water tab in Spanish');
    t.diagnostic(`relabelled after ${JSON.stringify(changedAfterMs)} ms`);
    assert.ok(
      Object.values(changedAfterMs).every((ms) => ms !== null),
      JSON.stringify(changedAfterMs),
    );
    // Back to what the first start showed, the system's English.
    assert.ok(same(tankGrab(), english.tank), "the tank's buttons in English");
    assert.ok(same(studioGrab(BAR_TITLE), english.bar), "the studio's title in English");
    assert.ok(same(studioGrab(WATER_ROW), english.water), 'the water tab in English');
    assert.equal(readLanguageFile(home), 'null');
    await studioTitled('en');
    assert.equal(await trayMenuWidth(), english.menuWidth);
  });

  test("the tray's Replay the introduction builds the studio with the guide at step 1", async () => {
    assert.ok(english.pill, 'the first start ran');
    await restart();
    const menu = await openTrayMenu(icon, env(), alive);
    const help = await openSubmenu(menu, ROW.help, env(), alive);
    x11('xdotool', ['mousemove', '--sync', ...menuRow(help, 2, 0), 'click', '1'], env());
    await eventually(() => !popups(env()).some((w) => w.id === menu.id), 'the menu to close', 30000);
    await studioOnScreen();
    // No fish in the tank: the guide starts from its first step.
    const shown = await eventually(banner, "the guide's banner");
    const pill = stepPill(shown, env());
    assert.ok(pill && same(pill, english.pill), 'the banner reads 1 / 3');
  });

  test("the board's confirmation is the program's own dialog, over the studio, and Escape answers it", async () => {
    assert.ok(studio, 'the studio is open');
    if (banner()) {
      const shown = await eventually(() => {
        const now = banner();
        return now && skipPoint(now) ? now : null;
      }, "the banner's skip button");
      clickSkip(shown);
      await eventually(() => !banner(), 'the banner to go', 30000);
    }
    // A scribble on the sheet, so that a switch to plants has a drawing to lose.
    const from = at({ x: DRAWING_SHEET.x + 20, y: DRAWING_SHEET.y + 20 });
    x11('xdotool', ['mousemove', '--sync', String(from.x), String(from.y), 'mousedown', '1'], env());
    for (let i = 1; i <= 10; i++) x11('xdotool', ['mousemove', '--sync', String(from.x + i * 18), String(from.y + (i % 2) * 30)], env());
    x11('xdotool', ['mouseup', '1'], env());
    const named = () => new Set(windowsNamed('Marevo', env()));
    const tankAndOthers = named();
    click(at(PLANT_MODE));
    const dialog = await eventually(
      () => [...named()].find((id) => !tankAndOthers.has(id) && windowState(id, env())?.viewable),
      'the confirmation dialog',
      30000,
    );
    assert.deepEqual(windowsNamed(RAW_DIALOG_TITLE, env()), []);
    // Modal to the studio: a transient of its window.
    assert.match(windowProps(dialog, ['WM_TRANSIENT_FOR'], env()), new RegExp(`window id # 0x0*${Number(studio).toString(16)}\\b`));
    x11('xdotool', ['windowfocus', '--sync', dialog, 'key', 'Escape'], env());
    await eventually(() => !windowState(dialog, env())?.viewable, 'the dialog to close', 30000);
  });

  test('a drag on the title bar moves the studio', async () => {
    assert.ok(studio, 'the studio is open');
    const before = studioRect();
    const from = at(BAR_BRAND);
    const move = (dx, dy) => x11('xdotool', ['mousemove', String(from.x + dx), String(from.y + dy)], env());
    x11('xdotool', ['mousemove', '--sync', String(from.x), String(from.y), 'mousedown', '1'], env());
    // Past the page's 4 px the page asks the host for the drag, and the
    // window manager takes the pointer once the host has asked it: the
    // pointer creeps on until the window follows.
    let dx = 6;
    try {
      await eventually(
        () => {
          move(dx, dx);
          dx += 1;
          return studioRect().x !== before.x;
        },
        'the window manager to take the drag',
        20000,
      );
      for (const step of [1, 2, 3, 4]) {
        move(dx + 50 * step, dx + 40 * step);
        await sleep(100);
      }
    } finally {
      x11('xdotool', ['mouseup', '1'], env());
    }
    const moved = await eventually(
      () => {
        const now = studioRect();
        return now.x >= before.x + 200 && now.y >= before.y + 160 && now;
      },
      'the studio to follow the pointer',
      10000,
    ).catch(() => studioRect());
    assert.ok(moved.x >= before.x + 200 && moved.y >= before.y + 160, `${JSON.stringify(before)} → ${JSON.stringify(moved)}`);
    assert.deepEqual({ width: moved.width, height: moved.height }, STUDIO_SIZE);
  });
});
