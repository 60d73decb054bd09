// The tank window on the X display and what the screen shows inside it:
// the check that the aquarium has drawn, shared by the desktop tests and
// `make run`'s screenshots.
import { execFileSync } from 'node:child_process';
import { decodePng, lumaVariance } from './png.mjs';
import { windowInfo } from './x11.mjs';

// The tank window's rectangle on the screen, or null while it is not mapped.
export function tankRect(env = process.env) {
  const info = windowInfo(['-name', 'Marevo'], env);
  if (!info?.viewable) return null;
  const { x, y, width, height } = info;
  return { x, y, width, height };
}

// What the screen shows inside `rect`, as a PNG and as 8-bit RGBA (`env`
// names another display).
export function grab(rect, env = process.env) {
  const png = execFileSync('import', ['-window', 'root', '-crop', `${rect.width}x${rect.height}+${rect.x}+${rect.y}`, '+repage', '-depth', '8', 'PNG24:-'], {
    env,
    maxBuffer: 64 * 1024 * 1024,
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  return { png, image: decodePng(png) };
}

// Mean colour of a box given in fractions of the image.
export function meanColour({ width, height, data }, [fx0, fy0, fx1, fy1]) {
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

// Share of the pixels whose colour `is(r, g, b)` picks.
export function colourShare({ data }, is) {
  let n = 0;
  for (let i = 0; i < data.length; i += 4) if (is(data[i], data[i + 1], data[i + 2])) n++;
  return n / (data.length / 4);
}

// Water fills the middle of the tank: blue over red, and the picture has
// structure (glass, sand, light) rather than one flat colour. Before the
// first frame the window is blank.
export function showsAquarium(image) {
  const [r, , b] = meanColour(image, [0.3, 0.25, 0.7, 0.4]);
  return lumaVariance(image) > 20 && b > r + 20;
}
