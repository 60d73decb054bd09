// The studio window of the real program on an X display with no window
// manager (Xvfb, 1920 x 1080): the tank's studio button opens it beside the
// mini tank, frameless with its minimum size; a fish drawn and saved there
// swims in the tank; the thin band around its page resizes it.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { eventually, program, requireDisplay, sleep, startProgram, stopProgram, tankReady } from './program.mjs';
import { x11 } from '../support/x11.mjs';
import { colourShare, grab, meanColour, tankRect } from '../support/tank-screen.mjs';
import { guideBanner, skipPoint } from './studio-banner.mjs';
import { STUDIO_TITLE, clickStudioButton, drag, openStudioByButton, windowProps, windowState, windowsNamed } from './studio-screen.mjs';

// Clearly red pixels: the drawn fish, and the leaves of the starting
// scape's red plant; the water, glass and sand have none.
const red = (r, g, b) => r > 110 && r > 2 * g && r > 2 * b;

describe('studio window without a window manager', () => {
  let run;
  let studio;

  before(async () => {
    requireDisplay();
    // The board's layout follows the language: English, whatever the machine's.
    run = startProgram(['--shell=gtk'], { LANGUAGE: 'en' });
    await eventually(() => {
      if (run.exit) throw new Error(`marevo exited early (${JSON.stringify(run.exit)}): ${run.stderr}`);
      return tankRect();
    }, 'the tank window to map');
  });

  after(async () => {
    await stopProgram(run);
  });

  const rectOf = (id) => {
    const state = windowState(id);
    return state && { x: state.x, y: state.y, width: state.width, height: state.height };
  };

  async function studioAt(expected, what) {
    let seen = null;
    await eventually(
      () => {
        seen = rectOf(studio);
        return windowState(studio)?.viewable && JSON.stringify(seen) === JSON.stringify(expected);
      },
      `${what}: the studio at ${JSON.stringify(expected)}`,
      30000,
    ).catch(() => {});
    assert.deepEqual(seen, expected, what);
  }

  test('the studio button opens the studio: 1160 x 760 beside the mini tank, frameless, 860 x 620 at least', async () => {
    assert.deepEqual(tankRect(), { x: 1286, y: 0, width: 634, height: 1076 });
    // Built on first use: before the button, no studio shows.
    assert.deepEqual(
      windowsNamed(STUDIO_TITLE).filter((id) => windowState(id)?.viewable),
      [],
    );
    studio = await openStudioByButton(STUDIO_TITLE);
    // One gap (12 px) left of the tank: 1286 - 12 - 1160 = 114.
    await studioAt({ x: 114, y: 0, width: 1160, height: 760 }, 'opened');
    const props = windowProps(studio, ['WM_NORMAL_HINTS', '_MOTIF_WM_HINTS', '_NET_WM_NAME']);
    assert.match(props, /minimum size: 860 by 620/);
    assert.doesNotMatch(props, /maximum size/);
    assert.match(props, /_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = 0x2, 0x0, 0x0/);
    assert.ok(props.includes(`_NET_WM_NAME(UTF8_STRING) = "${STUDIO_TITLE}"`), props);
  });

  test('a fish drawn in the studio and put in the tank swims there', async (t) => {
    assert.ok(studio, 'the studio was opened');
    const tank = tankRect();
    // Points of the board at 1160 x 760, in the studio's own pixels.
    const at = (x, y) => ({ x: 114 + x, y });
    const click = ({ x, y }) => x11('xdotool', ['mousemove', String(x), String(y), 'click', '1']);
    const putInTank = at(960, 240);
    // A first start shows the guide's banner above the board; skipped, it
    // leaves the board in its place under the title bar.
    const shown = await eventually(() => guideBanner(rectOf(studio)), "the guide's banner");
    const skip = skipPoint(shown);
    assert.ok(skip, 'the banner shows its skip button');
    click(skip);
    await eventually(() => !guideBanner(rectOf(studio)), 'the banner to go', 30000);
    // The board has drawn once its blue "Put in tank" button shows.
    await eventually(() => {
      const [r, , b] = meanColour(grab({ x: putInTank.x - 10, y: putInTank.y - 4, width: 20, height: 8 }).image, [0, 0, 1, 1]);
      return b > r + 60;
    }, 'the drawing board on the screen');
    // The empty tank invites the first fish in its middle; that hint goes
    // once the tank has a drawn fish.
    const hintBox = { x: tank.x + 230, y: tank.y + 508, width: 170, height: 20 };
    const hintShown = () => meanColour(grab(hintBox).image, [0, 0, 1, 1])[2] < 90;
    await eventually(hintShown, 'the first-fish hint in the empty tank');
    // The red plant sways; its share of the picture barely changes.
    await eventually(() => tankReady(run), 'the full picture and the decor', 240000);
    await sleep(500);
    const redBefore = Math.max(...[0, 1, 2].map(() => colourShare(grab(tank).image, red)));
    assert.ok(redBefore < 0.01, `red before the fish: ${redBefore}`);

    // Red, the ellipse, filled, one drag across the sheet.
    click(at(121, 401));
    click(at(173, 261));
    click(at(483, 125));
    await drag(at(400, 300), at(750, 470));
    click(at(1027, 120));
    await sleep(300);
    x11('xdotool', ['type', '--delay', '80', 'Nemo']);
    await sleep(300);
    click(putInTank);
    const saved = Date.now();
    // The tank takes the fish at once, with no reload or focus to prompt it
    // (the relay, or the page storage's own event). The bound is generous:
    // on a busy two-core machine with software GL the board's export and
    // the tank's next frame alone take a second or more.
    await eventually(() => !hintShown(), 'the tank to take the fish', 10000);
    t.diagnostic(`the tank took the fish ${Date.now() - saved} ms after the save`);
    // Drawing it may take longer on software GL: new textures, new programs.
    const fish = await eventually(
      () => {
        const taken = grab(tank);
        return colourShare(taken.image, red) > redBefore + 0.0006 && taken;
      },
      'the drawn fish in the tank',
      120000,
    );
    const shots = join(dirname(program), 'screenshots', 'desktop');
    mkdirSync(shots, { recursive: true });
    writeFileSync(join(shots, 'studio-fish-in-tank.png'), fish.png);
  });

  test('the band around the page resizes the studio down to its minimum; the button places it again, size kept', async () => {
    assert.ok(studio, 'the studio was opened');
    const mid = 380;
    // The right edge: the band's outer pixel is the window's last column.
    await drag({ x: 114 + 1160 - 2, y: mid }, { x: 114 + 1060 - 2, y: mid });
    await studioAt({ x: 114, y: 0, width: 1060, height: 760 }, 'right edge 100 px in');
    // The bottom-right corner, far past the minimum: 860 x 620 hold.
    await drag({ x: 114 + 1060 - 2, y: 760 - 2 }, { x: 114 + 500, y: 300 });
    await studioAt({ x: 114, y: 0, width: 860, height: 620 }, 'corner past the minimum');
    // A press on the page itself is the page's: nothing moves or resizes.
    await drag({ x: 114 + 430, y: 310 }, { x: 114 + 300, y: 200 });
    await studioAt({ x: 114, y: 0, width: 860, height: 620 }, 'a drag on the page');
    // Shown again beside the tank at its new width: 1286 - 12 - 860.
    assert.ok(clickStudioButton(), 'the quick actions are on the screen');
    await studioAt({ x: 414, y: 0, width: 860, height: 620 }, 'placed again');
    assert.deepEqual(windowsNamed(STUDIO_TITLE), [studio]);
  });
});
