// The studio's guide banner on the screen, under the title bar: whether it
// shows, its step's pill and its skip button, found by the colours of the
// page's style sheet so that no text needs reading.
import { grab } from '../support/tank-screen.mjs';

// Under the title bar, in the studio's own pixels.
const BELOW_BAR = { x: 0, y: 37, width: 1160, height: 70 };
const BANNER = [0x10, 0x31, 0x4a];
const PILL = [0x03, 0x69, 0xa1];
const SKIP = [0x1d, 0x2e, 0x42];

const near = (data, i, [r, g, b], tolerance = 8) =>
  Math.abs(data[i] - r) <= tolerance && Math.abs(data[i + 1] - g) <= tolerance && Math.abs(data[i + 2] - b) <= tolerance;

// The banner under the bar of the studio at `studio` (its rectangle on the
// screen), or null while it is not shown (the board starts right there).
export function guideBanner(studio, env = process.env) {
  const origin = { x: studio.x + BELOW_BAR.x, y: studio.y + BELOW_BAR.y };
  const { image } = grab({ ...origin, width: BELOW_BAR.width, height: BELOW_BAR.height }, env);
  const rows = [];
  for (let y = 0; y < image.height; y++) {
    let hits = 0;
    for (let x = 0; x < image.width; x++) if (near(image.data, (y * image.width + x) * 4, BANNER)) hits++;
    if (hits > image.width * 0.4) rows.push(y);
  }
  if (rows.length < 16) return null;
  return { image, origin, middle: Math.round((rows[0] + rows.at(-1)) / 2) };
}

// Runs of pixels of `colour` along the banner's middle row, left to right.
function runsOf({ image, middle }, colour) {
  const runs = [];
  for (let x = 0; x < image.width; x++) {
    if (!near(image.data, (middle * image.width + x) * 4, colour)) continue;
    const last = runs.at(-1);
    if (last && x - last.end <= 3) last.end = x;
    else runs.push({ start: x, end: x });
  }
  return runs.filter((run) => run.end - run.start >= 6);
}

// The step's pill ("1 / 3"), the leftmost run of its blue, as an image:
// the same step draws the same pixels in any language. Null when the
// banner shows no step.
export function stepPill(shown, env = process.env) {
  const [pill] = runsOf(shown, PILL);
  if (!pill) return null;
  const box = { x: shown.origin.x + pill.start - 2, y: shown.origin.y + shown.middle - 10, width: pill.end - pill.start + 5, height: 20 };
  return grab(box, env).image;
}

// The middle of the skip button, the button left of the blue action
// button at the banner's end, on the screen; null when there is none.
export function skipPoint(shown) {
  const action = runsOf(shown, PILL).at(-1);
  if (!action) return null;
  const skip = runsOf(shown, SKIP)
    .filter((run) => run.end < action.start)
    .at(-1);
  return skip ? { x: shown.origin.x + Math.round((skip.start + skip.end) / 2), y: shown.origin.y + shown.middle } : null;
}
