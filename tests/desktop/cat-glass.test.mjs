// The sibling cat at the glass of the attached mini tank, on a real X
// desktop (Xvfb with openbox, the gtk shell, data folders of its own). The
// test plays the cat application: it writes the cat's window record every
// 500 ms and a paw event once, and reads what the program answers in
// "fish-glass.json". The waits are generous: the tank draws in software GL.
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { grab, tankRect } from '../support/tank-screen.mjs';
import { startOpenboxDisplay } from './openbox-display.mjs';
import { eventually, program, startProgram, stopProgram, tankCommandPage } from './program.mjs';

const shots = join(dirname(program), 'screenshots', 'desktop');
// The cat's window on the 1920 x 1080 screen, right of where the tank goes.
const CAT = { x: 1420, y: 620, w: 396, h: 400 };

describe('the cat at the glass (gtk shell under openbox)', () => {
  let display;
  let run;
  let sync;
  let catWriter = null;

  // As the cat application writes: a whole record renamed into place.
  const writeRecord = (name, record) => {
    const temporary = join(sync, `.${name}.${randomBytes(6).toString('hex')}`);
    writeFileSync(temporary, JSON.stringify(record));
    renameSync(temporary, join(sync, name));
  };
  const writeCat = () => writeRecord('cat-window.json', { v: 1, ts: Date.now(), pid: process.pid, rect: CAT, dpi: 1, visible: true });
  const fishGlass = () => {
    try {
      return JSON.parse(readFileSync(join(sync, 'fish-glass.json'), 'utf8'));
    } catch {
      return null;
    }
  };
  const alive = () => {
    if (run.exit) throw new Error(`marevo exited early (${JSON.stringify(run.exit)}): ${run.stderr}`);
  };
  const glassWhere = (what, check, timeoutMs = 180000) =>
    eventually(
      () => {
        alive();
        const glass = fishGlass();
        return glass && check(glass) ? glass : null;
      },
      what,
      timeoutMs,
    );

  before(async () => {
    display = await startOpenboxDisplay();
    // Two drawn fish in the tank (a development window writes them into
    // the page storage), and the mini tank attached as the program starts.
    const args = ['--shell=gtk', '--dev-window=fill=dev/drawn-fish.html', tankCommandPage([['set_wallpaper_attachment', { attached: true }]])];
    run = startProgram(args, { DISPLAY: display.env.DISPLAY });
    sync = join(run.home, 'roaming', 'Brambel', 'sync');
    mkdirSync(sync, { recursive: true });
    writeCat();
    catWriter = setInterval(writeCat, 500);
  });

  after(async () => {
    clearInterval(catWriter);
    await stopProgram(run);
    await display?.stop();
  });

  test('the attached tank goes beside the cat, its fish peck at the glass, flee a swat, and go idle when the cat leaves', async () => {
    // The tank's glass ends where the cat stands.
    const placed = await eventually(
      () => {
        alive();
        const rect = tankRect(display.env);
        return rect && rect.x + rect.width > CAT.x - 400 && rect.x + rect.width <= CAT.x + CAT.w ? rect : null;
      },
      'the tank placed beside the cat',
      60000,
    );
    assert.ok(placed.y + placed.height >= CAT.y, JSON.stringify(placed));

    await glassWhere('the record to name the cat on the right', (g) => g.attached === true && g.catSide === 'right');
    const approached = await glassWhere('the fish to swim to the glass', (g) => g.state === 'approach' || g.state === 'pecking');
    const pecking = await glassWhere('the fish to peck', (g) => g.state === 'pecking' && g.peckSeq > approached.peckSeq);
    mkdirSync(shots, { recursive: true });
    writeFileSync(join(shots, 'cat-glass-pecking.png'), grab(tankRect(display.env), display.env).png);
    await glassWhere('the pecks to go on', (g) => g.peckSeq > pecking.peckSeq);

    // A swat while the fish peck, stamped now, with no contact time of its
    // own. A bout may end between the pecks and the paw's lead-in, and a
    // paw at no bout is used up: then the cat swats again at the next one.
    let fled = null;
    for (let seq = 1; !fled && seq <= 4; seq++) {
      await glassWhere('the fish to peck before the swat', (g) => g.state === 'pecking');
      writeRecord('cat-event.json', { v: 1, ts: Date.now(), seq, event: 'swat', at: { x: CAT.x + 20, y: CAT.y + 200 } });
      fled = await glassWhere('the fish to flee the swat', (g) => g.state === 'fled', 15000).catch(() => null);
    }
    assert.ok(fled, 'the fish fled a swat');

    clearInterval(catWriter);
    catWriter = null;
    // Once its records stop, the cat is let go and the fish rest.
    await glassWhere('the record to let the cat go', (g) => g.catSide === null && g.state === 'idle', 30000);
  });
});
