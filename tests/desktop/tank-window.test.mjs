// The tank window of the real program on an X display with no window
// manager (Xvfb, 1920 x 1080): placed for the mini tank at start, and
// placed again by the tank commands that a page in the studio window sends.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { eventually, requireDisplay, startProgram, stopProgram } from './program.mjs';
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

// Runs the program for `commands` and answers its runs, the answers and the
// window's rectangle once it equals `expected` (or the last one seen).
async function placedAfter(commands, expected) {
  const run = startCommandPage(commands);
  try {
    const replies = await answers(run, commands.length);
    let rect = null;
    await eventually(
      () => {
        rect = tankRect();
        return rect && JSON.stringify(rect) === JSON.stringify(expected);
      },
      `the tank window at ${JSON.stringify(expected)}`,
      30000,
    ).catch(() => {});
    return { replies, rect, events: events(run), home: run.home, run };
  } catch (error) {
    await stopProgram(run);
    throw error;
  }
}

const tier = (name) => ['set_tank_tier', { tier: name }];

describe('tank window placement', () => {
  before(requireDisplay);

  describe('without a work area (no window manager)', () => {
    test('starts as the mini tank: a third of the width, the full height less 4, on the right edge', async () => {
      const run = startCommandPage([]);
      try {
        await answers(run, 0);
        const rect = await eventually(tankRect, 'the tank window to map');
        assert.deepEqual(rect, { x: 1286, y: 0, width: 634, height: 1076 });
      } finally {
        await stopProgram(run);
      }
    });

    test('set_tank_tier "large" places the large tank and announces revision 1', async () => {
      const result = await placedAfter([tier('large')], { x: 883, y: 149, width: 1037, height: 778 });
      try {
        assert.deepEqual(result.rect, { x: 883, y: 149, width: 1037, height: 778 });
        const [reply] = result.replies;
        assert.ok(reply.ok, JSON.stringify(reply));
        assert.equal(reply.value.tier, 'large');
        assert.equal(reply.value.revision, 1);
        const announced = await eventually(() => events(result.run).find((s) => s.revision === 1), 'the event');
        assert.deepEqual(announced, reply.value);
      } finally {
        await stopProgram(result.run);
      }
    });

    test('"wallpaper" covers the whole screen; "mini" after it places the mini tank again', async () => {
      const giant = await placedAfter([tier('large'), tier('wallpaper')], { x: 0, y: 0, width: 1920, height: 1080 });
      try {
        assert.deepEqual(giant.rect, { x: 0, y: 0, width: 1920, height: 1080 });
        assert.deepEqual(
          giant.replies.map((r) => [r.ok, r.value.tier, r.value.coverage, r.value.viewMode, r.value.revision]),
          [
            [true, 'large', 'windowed', 'orbit3d', 1],
            [true, 'wallpaper', 'fullscreen', 'immersive', 2],
          ],
        );
      } finally {
        await stopProgram(giant.run);
      }
      const back = await placedAfter([tier('wallpaper'), tier('mini')], { x: 1286, y: 0, width: 634, height: 1076 });
      try {
        assert.deepEqual(back.rect, { x: 1286, y: 0, width: 634, height: 1076 });
        assert.deepEqual(
          back.replies.map((r) => r.value.tier),
          ['wallpaper', 'mini'],
        );
      } finally {
        await stopProgram(back.run);
      }
    });

    test('a refused command leaves the window where it was and the record unchanged', async () => {
      const result = await placedAfter(
        [
          ['set_tank_tier', { tier: 'Giant' }],
          ['set_click_through', { enabled: true }],
          ['set_light_mode', { mode: 'dusk' }],
        ],
        { x: 1286, y: 0, width: 634, height: 1076 },
      );
      try {
        assert.deepEqual(result.rect, { x: 1286, y: 0, width: 634, height: 1076 });
        const [refusedTier, clickThrough, light] = result.replies;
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
      } finally {
        await stopProgram(result.run);
      }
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

    test('the mini tank stands on the work area: 634 x 1036 at (1286, 0)', async () => {
      const run = startCommandPage([]);
      try {
        await answers(run, 0);
        const rect = await eventually(tankRect, 'the tank window to map');
        assert.deepEqual(rect, { x: 1286, y: 0, width: 634, height: 1036 });
      } finally {
        await stopProgram(run);
      }
    });

    test('the large tank is 1037 x 749 at (883, 143), centred at (441, 143), and the dock side is saved', async () => {
      const commands = [tier('large'), ['set_tank_dock', { centered: true }]];
      const result = await placedAfter(commands, { x: 441, y: 143, width: 1037, height: 749 });
      try {
        assert.deepEqual(result.rect, { x: 441, y: 143, width: 1037, height: 749 });
        assert.deepEqual(
          result.replies.map((r) => [r.value.tier, r.value.centered, r.value.revision]),
          [
            ['large', false, 1],
            ['large', true, 2],
          ],
        );
        const folder = join(result.home, 'local', 'app.marevo.aquarium');
        const saved = JSON.parse(readFileSync(join(folder, 'tank-prefs.json'), 'utf8'));
        assert.deepEqual(saved, { power_mode: 'auto', light_mode: 'day', centered: true, tuning: {} });
      } finally {
        await stopProgram(result.run);
      }
    });

    test('the giant tank covers the monitor in full screen and the work area without it', async () => {
      const commands = [tier('wallpaper'), ['set_giant_fullscreen', { enabled: false }]];
      const result = await placedAfter(commands, { x: 0, y: 0, width: 1920, height: 1040 });
      try {
        assert.deepEqual(result.rect, { x: 0, y: 0, width: 1920, height: 1040 });
        assert.deepEqual(
          result.replies.map((r) => [r.value.coverage, r.value.viewMode]),
          [
            ['fullscreen', 'immersive'],
            ['workarea', 'orbit3d'],
          ],
        );
      } finally {
        await stopProgram(result.run);
      }
    });
  });
});
