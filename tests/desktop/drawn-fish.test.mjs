// Drawn fish in the real program's mini tank window (GTK/WebKitGTK on Xvfb):
// two inked drawn-fish records written into the shared page storage by a
// development window swim in the tank, and the picture differs from the
// empty tank's by more than the water's own motion.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, describe, test } from 'node:test';
import { eventually, program, requireDisplay, sleep, startProgram, stopProgram } from './program.mjs';
import { grab, showsAquarium, tankRect } from '../support/tank-screen.mjs';

const shots = join(dirname(program), 'screenshots', 'desktop');

// Share of pixels whose colour differs by more than 48 in some channel.
function changed(a, b) {
  let n = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    if (Math.max(Math.abs(a.data[i] - b.data[i]), Math.abs(a.data[i + 1] - b.data[i + 1]), Math.abs(a.data[i + 2] - b.data[i + 2])) > 48) n++;
  }
  return n / (a.data.length / 4);
}

async function start(args) {
  const run = startProgram(['--shell=gtk', ...args]);
  await eventually(() => {
    if (run.exit) throw new Error(`marevo exited early (${JSON.stringify(run.exit)}): ${run.stderr}`);
    return tankRect();
  }, 'the tank window to map');
  return run;
}

async function aquariumShot() {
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

    // The empty tank, twice, for how much the water alone changes.
    run = await start([]);
    const empty = await aquariumShot();
    await sleep(1500);
    const emptyAgain = grab(tankRect());
    await stopProgram(run);
    run = null;
    writeFileSync(join(shots, 'drawn-fish-empty.png'), empty.png);
    const water = changed(empty.image, emptyAgain.image);

    run = await start(['--dev-window=fill=dev/drawn-fish.html']);
    await eventually(() => run.lines.some((line) => line.includes('marevo drawn-fish-written 2')), 'the records to be written');
    await aquariumShot();
    const fish = await eventually(
      () => {
        const taken = grab(tankRect());
        return changed(empty.image, taken.image) > Math.max(0.01, 3 * water) && taken;
      },
      'the drawn fish on the screen',
      240000,
    );
    writeFileSync(join(shots, 'drawn-fish-two.png'), fish.png);
    const refused = run.lines.filter((line) => /SECURITY ERROR|Refused to/.test(line));
    assert.deepEqual(refused, []);
  });
});
