// The studio window of the real program on an X display with no window
// manager (Xvfb, 1920 x 1080): the tank's studio button opens it beside the
// mini tank, frameless with its minimum size, and the thin band around its
// page resizes it.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { eventually, requireDisplay, startProgram, stopProgram } from './program.mjs';
import { tankRect } from '../support/tank-screen.mjs';
import { STUDIO_TITLE, clickStudioButton, drag, openStudioByButton, windowProps, windowState, windowsNamed } from './studio-screen.mjs';

describe('studio window without a window manager', () => {
  let run;
  let studio;

  before(async () => {
    requireDisplay();
    run = startProgram(['--shell=gtk']);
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
    // The page loads before the studio is first asked for: nothing of it shows yet.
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
    clickStudioButton();
    await studioAt({ x: 414, y: 0, width: 860, height: 620 }, 'placed again');
    assert.deepEqual(windowsNamed(STUDIO_TITLE), [studio]);
  });
});
