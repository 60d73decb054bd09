// The real program with its GTK/WebKitGTK shell on an X display (Xvfb, no
// window manager): the tank window as configured, the command bridge in
// two windows, and the shared page-storage folder.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { dataFolders, eventually, program, removeScratch, requireDisplay, startProgram, stopProgram } from './program.mjs';
import { DEFAULT_TANK_STATE } from '../support/tank-state.mjs';
import { x11 } from '../support/x11.mjs';

function tankStates(run) {
  return run.lines
    .map((line) => /CONSOLE LOG marevo tank-state (\{.*\})$/.exec(line))
    .filter(Boolean)
    .map((match) => JSON.parse(match[1]));
}

describe('gtk shell', () => {
  let run;

  before(async () => {
    requireDisplay();
    // A second window with the tank page, so both windows' bridges answer,
    // and two windows that check the shared page storage.
    run = startProgram(['--shell=gtk', '--dev-window=studio=index.html', '--dev-window=check-a=dev/storage.html', '--dev-window=check-b=dev/storage.html']);
    await eventually(() => {
      if (run.exit) throw new Error(`marevo exited early (${JSON.stringify(run.exit)}): ${run.stderr}`);
      return x11('xwininfo', ['-name', 'Marevo']).includes('IsViewable');
    }, 'the tank window to map');
  });

  after(async () => {
    await stopProgram(run);
  });

  test('the tank window maps as the mini tank, fixed, transparent, above, off the taskbar', () => {
    const info = x11('xwininfo', ['-name', 'Marevo']);
    // Placed for the start tier on the whole 1920 x 1080 screen: no window
    // manager reserves a work area.
    assert.match(info, /Width: 634\n/);
    assert.match(info, /Height: 1076\n/);
    // Transparency needs the 32-bit visual from creation on.
    assert.match(info, /Depth: 32\n/);
    // By the id xwininfo found: xprop's own search by name walks the window
    // tree and exits on a window that goes away under it, as the web views'
    // helper windows do while the program starts.
    const id = /Window id: (0x[0-9a-f]+)/.exec(info)[1];
    const props = x11('xprop', ['-id', id, 'WM_NORMAL_HINTS', '_NET_WM_STATE', '_MOTIF_WM_HINTS']);
    assert.match(props, /minimum size: 634 by 1076/);
    assert.match(props, /maximum size: 634 by 1076/);
    for (const state of ['_NET_WM_STATE_ABOVE', '_NET_WM_STATE_SKIP_TASKBAR', '_NET_WM_STATE_SKIP_PAGER']) {
      assert.ok(props.includes(state), `${state} in ${props}`);
    }
    // Motif hints: flags with the decorations bit, then no decorations.
    assert.match(props, /_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = 0x2, 0x0, 0x0/);
  });

  test('both windows get the tank state through the command bridge', async () => {
    const states = await eventually(() => {
      const found = tankStates(run);
      return found.length >= 2 && found;
    }, 'two tank-state answers');
    for (const state of states) {
      assert.deepEqual(Object.keys(state), Object.keys(DEFAULT_TANK_STATE));
      assert.deepEqual(state, DEFAULT_TANK_STATE);
    }
  });

  test('the windows share one page storage', async () => {
    const marks = (kind) =>
      run.lines
        .map((line) => new RegExp(`marevo storage-${kind} (\\S+)$`).exec(line))
        .filter(Boolean)
        .map((m) => m[1]);
    const written = await eventually(() => marks('wrote').length >= 2 && marks('wrote'), 'both storage pages');
    // The later page finds the earlier one's mark, or the earlier one is told of the later one's.
    const crossed = await eventually(() => [...marks('found'), ...marks('seen')].filter((mark) => written.includes(mark)), 'a mark seen across windows');
    assert.ok(crossed.length >= 1);
  });

  test('the pages run under their policy without refusals', async () => {
    await eventually(() => tankStates(run).length >= 2, 'the pages to start');
    const refused = run.lines.filter((line) => /SECURITY ERROR|Refused to/.test(line));
    assert.deepEqual(refused, []);
  });

  test('page storage lives in M2WebView under the local application-data folder', async () => {
    const local = dataFolders(run.home).LOCALAPPDATA;
    const folder = await eventually(() => {
      const found = existsSync(local) && readdirSync(local).find((name) => existsSync(join(local, name, 'M2WebView')));
      return found && join(local, found, 'M2WebView');
    }, 'the M2WebView folder');
    assert.ok(existsSync(folder));
  });
});

describe('without a display', () => {
  test('the gtk shell refuses to start and says why', async () => {
    const env = { ...process.env };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const home = mkdtempSync(join(tmpdir(), 'marevo-desktop-'));
    try {
      const child = spawn(program, ['--shell=gtk'], { env: { ...env, ...dataFolders(home) }, stdio: ['ignore', 'pipe', 'pipe'] });
      let stderr = '';
      child.stderr.on('data', (chunk) => {
        stderr += chunk;
      });
      const code = await new Promise((done) => child.on('exit', (c) => done(c)));
      assert.notEqual(code, 0);
      assert.match(stderr, /cannot open an X11 display/);
    } finally {
      removeScratch(home);
    }
  });
});
