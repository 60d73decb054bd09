// The tank window of the real program on an X display with no window
// manager (Xvfb, 1920 x 1080): placed for the mini tank at start, and
// placed again by the tank commands that a page in the studio window sends.
// The placement rules themselves are the host tests' tables; here few starts
// show that the X server puts the window where they say: where it is first
// mapped (read from the server's own reports) and where it ends.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { eventually, requireDisplay, startProgram, stopProgram } from './program.mjs';
import { watchPlacements, windowId } from './placements.mjs';
import { x11 } from '../support/x11.mjs';
import { tankRect } from '../support/tank-screen.mjs';

// Starts the program with the command page in the studio window, running
// `commands` ([name, args] pairs) once it has loaded.
function startCommandPage(commands) {
  const page = `dev/tank-commands.html?run=${encodeURIComponent(JSON.stringify(commands))}`;
  return startProgram(['--shell=gtk', `--dev-window=studio=${page}`]);
}

function pageLines(run, kind) {
  return run.lines
    .map((line) => new RegExp(`CONSOLE LOG marevo ${kind} (.*)$`).exec(line))
    .filter(Boolean)
    .map((match) => match[1]);
}

// The answers of the page's commands, once all have come.
async function answers(run, count) {
  await eventually(() => {
    if (run.exit) throw new Error(`marevo exited early (${JSON.stringify(run.exit)}): ${run.lines.join('\n')}`);
    return pageLines(run, 'tank-commands done').length > 0;
  }, 'the page to run its commands');
  const found = pageLines(run, 'tank-command').map((text) => {
    const [, index, name, outcome, json] = /^(\d+) (\S+) (ok|error) (.*)$/.exec(text);
    return { index: Number(index), name, ok: outcome === 'ok', value: JSON.parse(json) };
  });
  assert.equal(found.length, count);
  return found;
}

function events(run) {
  return pageLines(run, 'tank-event').map((text) => JSON.parse(text));
}

// Runs the program for `commands` with the placements watched from before
// its start; answered once every command has its answer and the window
// stands at `last` (or after 30 s). GTK applies a new size on its next
// frame, so commands sent back to back may leave no trace of the ones
// before the last: what a run shows is where the window was mapped and
// where it ends. The caller stops `run` and `placements`.
async function runCommands(commands, last) {
  const placements = await watchPlacements();
  const run = startCommandPage(commands);
  try {
    const replies = await answers(run, commands.length);
    const id = await eventually(() => windowId('Marevo'), 'the tank window');
    await standsAt(last);
    return { run, placements, replies, mapped: placements.mappedAt(id) };
  } catch (error) {
    placements.stop();
    await stopProgram(run);
    throw error;
  }
}

// Resolves once the tank window stands at `rect`, or after 30 s (the test's
// own check then says where it stands).
function standsAt(rect) {
  return eventually(() => JSON.stringify(tankRect()) === JSON.stringify(rect), `the tank window at ${JSON.stringify(rect)}`, 30000).catch(() => {});
}

const tier = (name) => ['set_tank_tier', { tier: name }];

async function stopRun(result) {
  result?.placements.stop();
  await stopProgram(result?.run);
}

describe('tank window placement', () => {
  before(requireDisplay);

  describe('without a work area (no window manager)', () => {
    const commands = [
      ['set_tank_tier', { tier: 'Giant' }],
      ['set_click_through', { enabled: true }],
      ['set_light_mode', { mode: 'dusk' }],
      tier('wallpaper'),
      tier('mini'),
      tier('large'),
    ];
    const LARGE = { x: 883, y: 149, width: 1037, height: 778 };
    let result;

    before(async () => {
      result = await runCommands(commands, LARGE);
    });

    after(() => stopRun(result));

    test('mapped as the mini tank on the whole screen, it ends as the large tank the last command asked for', () => {
      assert.deepEqual(result.mapped, { x: 1286, y: 0, width: 634, height: 1076 });
      assert.deepEqual(tankRect(), LARGE);
    });

    test('the page hears each answer through the bridge, refusals as their error text', async () => {
      const [refusedTier, clickThrough, light, ...tiers] = result.replies;
      assert.deepEqual(refusedTier, {
        index: 0,
        name: 'set_tank_tier',
        ok: false,
        value: 'invalid argument `tier` for command set_tank_tier: expected a tier name, got "Giant"',
      });
      assert.equal(clickThrough.ok, true);
      assert.equal(clickThrough.value.clickThrough, true);
      assert.equal(clickThrough.value.revision, 1);
      assert.deepEqual(light.value, '未知灯光场景');
      assert.deepEqual(
        tiers.map((r) => [r.ok, r.value.tier, r.value.coverage, r.value.viewMode, r.value.revision]),
        [
          [true, 'wallpaper', 'fullscreen', 'immersive', 2],
          [true, 'mini', 'windowed', 'orbit3d', 3],
          [true, 'large', 'windowed', 'orbit3d', 4],
        ],
      );
      // Each change is announced to the page as the record it answered.
      const announced = await eventually(() => events(result.run).find((s) => s.revision === 4), 'the event');
      assert.deepEqual(announced, tiers.at(-1).value);
    });
  });

  describe('with a work area set by a window manager (_NET_WORKAREA 1920 x 1040)', () => {
    let keeper;

    before(async () => {
      // Xvfb resets, dropping root properties, when its last client leaves:
      // a watching client keeps the property for the whole group.
      keeper = spawn('xprop', ['-root', '-spy', '_NET_WORKAREA'], { stdio: 'ignore' });
      await eventually(() => {
        x11('xprop', ['-root', '-f', '_NET_WORKAREA', '32c', '-set', '_NET_WORKAREA', '0,0,1920,1040']);
        return x11('xprop', ['-root', '_NET_WORKAREA']).includes('= 0, 0, 1920, 1040');
      }, 'the work area property');
    });

    after(() => {
      try {
        x11('xprop', ['-root', '-remove', '_NET_WORKAREA']);
      } finally {
        keeper?.kill();
      }
    });

    test('the mini tank is mapped on the work area; the large tank centred is 1037 x 749 at (441, 143), and the dock side is saved', async () => {
      const commands = [tier('large'), ['set_tank_dock', { centered: true }]];
      const CENTRED = { x: 441, y: 143, width: 1037, height: 749 };
      const result = await runCommands(commands, CENTRED);
      try {
        assert.deepEqual(result.mapped, { x: 1286, y: 0, width: 634, height: 1036 });
        assert.deepEqual(tankRect(), CENTRED);
        assert.deepEqual(
          result.replies.map((r) => [r.value.tier, r.value.centered, r.value.revision]),
          [
            ['large', false, 1],
            ['large', true, 2],
          ],
        );
        const folder = join(result.run.home, 'local', 'app.marevo.aquarium');
        const saved = JSON.parse(readFileSync(join(folder, 'tank-prefs.json'), 'utf8'));
        assert.deepEqual(saved, { power_mode: 'auto', light_mode: 'day', centered: true, tuning: {} });
      } finally {
        await stopRun(result);
      }
    });

    test('the giant tank covers the monitor in full screen, and the work area without it', async () => {
      const cases = [
        // commands, the window at the end, the giant's coverage and view
        [[tier('wallpaper')], { x: 0, y: 0, width: 1920, height: 1080 }, ['fullscreen', 'immersive']],
        [[tier('wallpaper'), ['set_giant_fullscreen', { enabled: false }]], { x: 0, y: 0, width: 1920, height: 1040 }, ['workarea', 'orbit3d']],
      ];
      for (const [commands, rect, giant] of cases) {
        const result = await runCommands(commands, rect);
        try {
          assert.deepEqual(tankRect(), rect);
          const last = result.replies.at(-1).value;
          assert.deepEqual([last.coverage, last.viewMode], giant);
        } finally {
          await stopRun(result);
        }
      }
    });
  });
});
