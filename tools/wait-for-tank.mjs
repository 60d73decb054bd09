// Waits until the tank window of the program `pid` on $DISPLAY shows the
// aquarium (the screen check of the desktop tests). Under software GL the
// first frame waits on shader compilation, many seconds on a slow machine.
//   node tools/wait-for-tank.mjs <pid> [limit-seconds]
import { grab, showsAquarium, tankRect } from '../tests/support/tank-screen.mjs';

const pid = Number(process.argv[2]);
const limitSeconds = Number(process.argv[3] ?? 240);
const start = Date.now();
const end = start + limitSeconds * 1000;

function running() {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

for (;;) {
  if (!running()) {
    console.error('wait-for-tank: marevo ended before its tank showed');
    process.exit(1);
  }
  const rect = tankRect();
  if (rect && showsAquarium(grab(rect).image)) {
    console.log(`The tank drew after ${((Date.now() - start) / 1000).toFixed(1)} s.`);
    break;
  }
  if (Date.now() > end) {
    console.error(`wait-for-tank: the tank window showed no aquarium within ${limitSeconds} s`);
    process.exit(1);
  }
  await new Promise((done) => setTimeout(done, 250));
}
