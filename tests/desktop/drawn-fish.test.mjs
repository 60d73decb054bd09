// Drawn fish in the real program's mini tank window (GTK/WebKitGTK on Xvfb):
// two inked drawn-fish records written into the shared page storage by a
// development window swim in the tank among the starting decor. The violet
// one is the check: nothing in the empty tank (water, glass, sand, the
// swaying decor) has its colour.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, describe, test } from 'node:test';
import { eventually, program, requireDisplay, startProgram, stopProgram, tankReady } from './program.mjs';
import { colourShare, grab, showsAquarium, tankRect } from '../support/tank-screen.mjs';

const shots = join(dirname(program), 'screenshots', 'desktop');

// The violet fish's body (#6040d0) under the tank's light; the water is
// blue too, but far less saturated.
const violet = (r, g, b) => b > 120 && b > g + 70 && b > r + 40;

async function start(args) {
  const run = startProgram(['--shell=gtk', ...args]);
  await eventually(() => {
    if (run.exit) throw new Error(`marevo exited early (${JSON.stringify(run.exit)}): ${run.stderr}`);
    return tankRect();
  }, 'the tank window to map');
  return run;
}

// The aquarium once its decor has loaded, so a late model is not taken
// for a fish.
async function aquariumShot(run) {
  await eventually(() => tankReady(run), 'the full picture and the decor', 240000);
  const rect = tankRect();
  return eventually(
    () => {
      const taken = grab(rect);
      return showsAquarium(taken.image) && taken;
    },
    'the aquarium on the screen',
    240000,
  );
}

describe('drawn fish on the desktop', () => {
  let run = null;

  after(async () => {
    await stopProgram(run);
  });

  test('two drawn fish written into the page storage swim in the mini tank', async () => {
    requireDisplay();
    mkdirSync(shots, { recursive: true });

    run = await start([]);
    const empty = await aquariumShot(run);
    await stopProgram(run);
    run = null;
    writeFileSync(join(shots, 'drawn-fish-empty.png'), empty.png);
    assert.ok(colourShare(empty.image, violet) < 0.00005, 'nothing violet in the empty tank');

    run = await start(['--dev-window=fill=dev/drawn-fish.html']);
    await eventually(() => run.lines.some((line) => line.includes('marevo drawn-fish-written 2')), 'the records to be written');
    await aquariumShot(run);
    const fish = await eventually(
      () => {
        const taken = grab(tankRect());
        return colourShare(taken.image, violet) > 0.001 && taken;
      },
      'the drawn fish on the screen',
      240000,
    );
    writeFileSync(join(shots, 'drawn-fish-two.png'), fish.png);
    const refused = run.lines.filter((line) => /SECURITY ERROR|Refused to/.test(line));
    assert.deepEqual(refused, []);
  });
});
