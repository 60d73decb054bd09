// The tank page in the real program's mini tank window (GTK/WebKitGTK on
// Xvfb): the aquarium draws on the screen inside the window's rectangle.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { decodePng, lumaVariance } from '../e2e/png.mjs';
import { eventually, program, startProgram, stopProgram, x11 } from './program.mjs';

const shots = join(dirname(program), 'screenshots', 'desktop');

function tankRect() {
  const info = x11('xwininfo', ['-name', 'Marevo']);
  if (!info.includes('IsViewable')) return null;
  const field = (name) => Number(new RegExp(`${name}:\\s+(-?\\d+)`).exec(info)[1]);
  return { x: field('Absolute upper-left X'), y: field('Absolute upper-left Y'), width: field('Width'), height: field('Height') };
}

// What the screen shows inside `rect`, as 8-bit RGB.
function grab(rect) {
  const png = execFileSync('import', ['-window', 'root', '-crop', `${rect.width}x${rect.height}+${rect.x}+${rect.y}`, '+repage', '-depth', '8', 'PNG24:-'], {
    maxBuffer: 64 * 1024 * 1024,
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  return { png, image: decodePng(png) };
}

// Mean colour of a box given in fractions of the image.
function meanColour({ width, height, data }, [fx0, fy0, fx1, fy1]) {
  const sum = [0, 0, 0];
  let n = 0;
  for (let y = Math.floor(fy0 * height); y < Math.floor(fy1 * height); y++) {
    for (let x = Math.floor(fx0 * width); x < Math.floor(fx1 * width); x++) {
      const i = (y * width + x) * 4;
      for (let k = 0; k < 3; k++) sum[k] += data[i + k];
      n++;
    }
  }
  return sum.map((s) => s / n);
}

describe('tank page on the desktop', { skip: !process.env.DISPLAY && 'no X display' }, () => {
  let run;

  before(async () => {
    run = startProgram(['--shell=gtk']);
    await eventually(() => {
      if (run.exit) throw new Error(`marevo exited early (${JSON.stringify(run.exit)}): ${run.stderr}`);
      return tankRect();
    }, 'the tank window to map');
  });

  after(async () => {
    await stopProgram(run);
  });

  test('the mini tank window shows the aquarium, not a blank page', async () => {
    await eventually(() => run.lines.some((line) => line.includes('CONSOLE LOG marevo tank-state ')), 'the page to get the tank state', 60000);
    const rect = tankRect();
    // Water fills the middle of the tank: blue over red, and the picture has
    // structure (glass, sand, light) rather than one flat colour.
    const shot = await eventually(() => {
      const taken = grab(rect);
      const [r, , b] = meanColour(taken.image, [0.3, 0.25, 0.7, 0.4]);
      return lumaVariance(taken.image) > 20 && b > r + 20 && taken;
    }, 'the aquarium on the screen', 60000);
    mkdirSync(shots, { recursive: true });
    writeFileSync(join(shots, 'tank-page-mini.png'), shot.png);
    assert.equal(shot.image.width, rect.width);
    const refused = run.lines.filter((line) => /SECURITY ERROR|Refused to/.test(line));
    assert.deepEqual(refused, []);
  });
});
