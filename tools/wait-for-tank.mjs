// Waits until the tank page of the program `pid` says its full picture is
// drawn (the "marevo full-picture" line of the page console, which the
// program writes to `log` when started with MAREVO_WEBVIEW_CONSOLE=1), then
// checks once that the tank window on $DISPLAY shows the aquarium.
//   node tools/wait-for-tank.mjs <pid> <log> [limit-seconds]
import { readFileSync } from 'node:fs';
import { grab, showsAquarium, tankRect } from '../tests/support/tank-screen.mjs';

const pid = Number(process.argv[2]);
const log = process.argv[3];
const limitSeconds = Number(process.argv[4] ?? 240);
const start = Date.now();
const end = start + limitSeconds * 1000;
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

function running() {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

const said = (line) => {
  try {
    return readFileSync(log, 'utf8').includes(line);
  } catch {
    return false;
  }
};

while (!said('CONSOLE LOG marevo full-picture')) {
  if (!running()) {
    console.error('wait-for-tank: marevo ended before its tank drew');
    process.exit(1);
  }
  if (Date.now() > end) {
    console.error(`wait-for-tank: the tank page did not draw its picture within ${limitSeconds} s`);
    process.exit(1);
  }
  await sleep(100);
}
console.log(`The tank drew its full picture after ${((Date.now() - start) / 1000).toFixed(1)} s.`);
// The screen follows the page's frame within moments.
for (let attempt = 0; ; attempt++) {
  const rect = tankRect();
  if (rect && showsAquarium(grab(rect).image)) break;
  if (attempt === 10) {
    console.error('wait-for-tank: the page drew, but the tank window shows no aquarium');
    process.exit(1);
  }
  await sleep(300);
}
