import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

const SCRIPT = path.join(import.meta.dirname, '..', '..', 'tools', 'check-layers.mjs');
const ORDER =
  'economy/closed_vault, economy/typing_counter <- cloud <- economy/brush_vault <- catlink <- wallpaper <- desktop <- render_budget, studio <- updater';

const includes = (...targets) => targets.map((target) => `#include "${target}"\n`).join('');

// A source tree in the shape of the program's, every subsystem in its place.
const orderedTree = () => ({
  'main.cpp': includes('app/start.hpp'),
  'base/text.hpp': '',
  'platform/files.hpp': includes('base/text.hpp'),
  'shell/app.hpp': includes('platform/files.hpp'),
  'commands/table.hpp': includes('shell/app.hpp'),
  'economy/closed_vault/vault.hpp': includes('commands/table.hpp'),
  'economy/typing_counter/counter.cpp': includes('commands/table.hpp'),
  'cloud/bridge.hpp': includes('economy/typing_counter/counter.cpp'),
  'economy/brush_vault/brush.cpp': includes('economy/closed_vault/vault.hpp', 'cloud/bridge.hpp'),
  'catlink/wallet.cpp': includes('economy/brush_vault/brush.cpp', 'economy/closed_vault/vault.hpp'),
  'wallpaper/attach.cpp': includes('catlink/wallet.cpp'),
  'desktop/state.hpp': includes('wallpaper/attach.cpp', 'catlink/wallet.cpp'),
  'render_budget/budget.cpp': includes('desktop/state.hpp'),
  'studio/window.cpp': includes('desktop/state.hpp'),
  'app/start.hpp': includes('studio/window.cpp', 'render_budget/budget.cpp', 'economy/typing_counter/counter.cpp'),
});

function checkLayers(files) {
  const folder = mkdtempSync(path.join(tmpdir(), 'marevo-layers-'));
  try {
    for (const [name, text] of Object.entries(files)) {
      mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
      writeFileSync(path.join(folder, name), text);
    }
    const run = spawnSync(process.execPath, [SCRIPT, folder], { encoding: 'utf8' });
    return { status: run.status, stdout: run.stdout, errors: run.stderr.split('\n') };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

test('a tree that keeps the layers and the subsystem order passes', () => {
  const run = checkLayers(orderedTree());
  assert.equal(run.status, 0, run.errors.join('\n'));
  assert.match(run.stdout, /one direction, subsystems in order, no cycle/);
});

test('an include against the subsystem order fails with the file, the line, both modules and the order', () => {
  const cases = [
    // what, changed files, a line the check must print
    [
      'a lower subsystem reaching a higher one',
      { 'catlink/wallet.cpp': includes('economy/brush_vault/brush.cpp', 'desktop/state.hpp') },
      `src/catlink/wallet.cpp:2: catlink includes desktop/state.hpp of desktop, which the subsystem order puts above catlink; the order, lowest first: ${ORDER}`,
    ],
    [
      'the typing counter reaching the cat link',
      { 'economy/typing_counter/counter.cpp': includes('commands/table.hpp', 'catlink/wallet.cpp') },
      `src/economy/typing_counter/counter.cpp:2: economy/typing_counter includes catlink/wallet.cpp of catlink, which the subsystem order puts above economy/typing_counter; the order, lowest first: ${ORDER}`,
    ],
    [
      'the typing counter reaching the cloud',
      { 'economy/typing_counter/counter.cpp': includes('commands/table.hpp', 'cloud/bridge.hpp') },
      `src/economy/typing_counter/counter.cpp:2: economy/typing_counter includes cloud/bridge.hpp of cloud, which the subsystem order puts above economy/typing_counter; the order, lowest first: ${ORDER}`,
    ],
    [
      'the cloud reaching the brush vault',
      { 'cloud/bridge.hpp': includes('economy/typing_counter/counter.cpp', 'economy/brush_vault/brush.cpp') },
      `src/cloud/bridge.hpp:2: cloud includes economy/brush_vault/brush.cpp of economy/brush_vault, which the subsystem order puts above cloud; the order, lowest first: ${ORDER}`,
    ],
    [
      'two subsystems of one row',
      { 'studio/window.cpp': includes('desktop/state.hpp', 'render_budget/budget.cpp') },
      `src/studio/window.cpp:2: studio includes render_budget/budget.cpp of render_budget, which the subsystem order puts beside studio; the order, lowest first: ${ORDER}`,
    ],
    [
      'the vault reaching the typing counter beside it',
      { 'economy/closed_vault/vault.hpp': includes('commands/table.hpp', 'economy/typing_counter/counter.cpp') },
      `src/economy/closed_vault/vault.hpp:2: economy/closed_vault includes economy/typing_counter/counter.cpp of economy/typing_counter, which the subsystem order puts beside economy/closed_vault; the order, lowest first: ${ORDER}`,
    ],
    [
      'a subsystem the order does not place',
      { 'weather/sky.cpp': includes('desktop/state.hpp') },
      `src/weather: the subsystem weather has no row in SUBSYSTEM_ORDER (tools/check-layers.mjs): ${ORDER}`,
    ],
  ];
  for (const [what, changed, line] of cases) {
    const run = checkLayers({ ...orderedTree(), ...changed });
    assert.equal(run.status, 1, what);
    assert.ok(run.errors.includes(line), `${what}:\n${run.errors.join('\n')}`);
  }
});

test('the layers, missing files and cycles are still refused', () => {
  const cases = [
    [
      'a lower layer reaching a higher one',
      { 'platform/files.hpp': includes('base/text.hpp', 'shell/app.hpp') },
      'src/platform/files.hpp:2: platform (platform) includes shell/app.hpp of the higher layer shell',
    ],
    [
      'a subsystem reaching the program',
      { 'desktop/state.hpp': includes('app/start.hpp') },
      'src/desktop/state.hpp:1: desktop (subsystems) includes app/start.hpp of the higher layer app',
    ],
    [
      'an include of no file under src/',
      { 'studio/window.cpp': includes('studio/gone.hpp') },
      'src/studio/window.cpp:1: includes "studio/gone.hpp", which is not a file under src/',
    ],
    ['a cycle', { 'wallpaper/attach.cpp': includes('catlink/wallet.cpp', 'desktop/state.hpp') }, 'cycle between desktop, wallpaper:'],
  ];
  for (const [what, changed, line] of cases) {
    const run = checkLayers({ ...orderedTree(), ...changed });
    assert.equal(run.status, 1, what);
    assert.ok(run.errors.includes(line), `${what}:\n${run.errors.join('\n')}`);
  }
});
