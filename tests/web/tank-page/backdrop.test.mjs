// The desktop wallpaper behind the attached mini tank: the host's answer
// checked, laid out in percent of the window, and replies to an older
// change dropped.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { backdropSurfaces, refreshMiniBacking, updateMiniBacking, watchBackingResize } from '../../../web/tank-page/backdrop.js';
import { createPage } from '../../../web/tank-page/page.js';
import { settle, tankPageGlobals } from '../../support/tank-page.mjs';

const PNG = 'data:image/png;base64,iVBORw0KGgo=';
const backdrop = (patch) => ({ viewport: [950, 40, 1615, 976], surfaces: [[0, 0, 1920, 1080]], style: 'fit', color: '#c0b0a0', dataUrl: PNG, ...patch });
const box = (div) => [div.style.left, div.style.top, div.style.width, div.style.height].map(parseFloat);
const near = (actual, expected) => actual.every((value, i) => Math.abs(value - expected[i]) < 1e-6);

describe('laying the wallpaper out', () => {
  test('each style sizes the picture as the desktop does; tile repeats from the top left', (t) => {
    tankPageGlobals(t);
    const picture = { naturalWidth: 64, naturalHeight: 48 };
    const cases = [
      ['fill', 'cover', undefined],
      ['fit', 'contain', undefined],
      ['stretch', '100% 100%', undefined],
      ['span', 'cover', undefined],
      // At its own size: 64 x 48 on a 1920 x 1080 screen.
      ['center', `${(100 * 64) / 1920}% ${(100 * 48) / 1080}%`, undefined],
      ['tile', `${(100 * 64) / 1920}% ${(100 * 48) / 1080}%`, 'repeat'],
    ];
    for (const [style, size, repeat] of cases) {
      const [div] = backdropSurfaces(backdrop({ style }), picture);
      assert.equal(div.style.backgroundSize, size, style);
      assert.equal(div.style.backgroundRepeat, repeat, style);
      assert.equal(div.className, 'mini-wallpaper-surface');
      assert.equal(div.style.backgroundImage, `url("${PNG}")`);
      assert.equal(div.style.backgroundColor, '#c0b0a0');
    }
  });

  test('a screen area is placed in percent of the window, which it may overhang', (t) => {
    tankPageGlobals(t);
    const [div] = backdropSurfaces(backdrop(), { naturalWidth: 1, naturalHeight: 1 });
    // The window is 665 x 936 at (950, 40).
    assert.ok(near(box(div), [(-100 * 950) / 665, (-100 * 40) / 936, (100 * 1920) / 665, (100 * 1080) / 936]), box(div).join());
  });

  test('only screen areas that meet the window get a surface; an empty window gets none', (t) => {
    tankPageGlobals(t);
    const picture = { naturalWidth: 1, naturalHeight: 1 };
    const cases = [
      // what, viewport, surfaces, surfaces laid out (left edges in screen px)
      [
        'two screens, one beside the window',
        [0, 0, 100, 100],
        [
          [0, 0, 100, 100],
          [100, 0, 200, 100],
        ],
        [0],
      ],
      [
        'a screen touching the window from the left',
        [100, 0, 200, 100],
        [
          [0, 0, 100, 100],
          [50, 0, 150, 100],
        ],
        [50],
      ],
      [
        'above and below',
        [0, 100, 100, 200],
        [
          [0, 0, 100, 100],
          [0, 200, 100, 300],
          [0, 150, 100, 250],
        ],
        [0],
      ],
      [
        'an empty screen area',
        [0, 0, 100, 100],
        [
          [10, 10, 10, 50],
          [20, 20, 10, 30],
        ],
        [],
      ],
      ['a window of no width', [50, 0, 50, 100], [[0, 0, 100, 100]], []],
      ['an inverted window', [0, 100, 100, 0], [[0, 0, 100, 100]], []],
    ];
    for (const [what, viewport, surfaces, lefts] of cases) {
      const laid = backdropSurfaces(backdrop({ viewport, surfaces }), picture);
      const width = viewport[2] - viewport[0];
      assert.deepEqual(
        laid.map((div) => Math.round(viewport[0] + (parseFloat(div.style.left) * width) / 100)),
        lefts,
        what,
      );
    }
  });
});

describe('showing and refreshing the backdrop', () => {
  function tankPage(t, answer) {
    const globals = tankPageGlobals(t, { rules: { get_mini_wallpaper_backing: answer } });
    return { ...globals, page: createPage() };
  }
  const surfaces = (page) => page.els.backdrop.children.length;

  test('a good answer is laid out and traced; an answer that is not a backdrop leaves the solid colour', async (t) => {
    const cases = [
      ['good', backdrop(), 1],
      [
        'two screens',
        backdrop({
          surfaces: [
            [0, 0, 1920, 1080],
            [1920, 0, 3840, 1080],
          ],
          viewport: [1800, 0, 2100, 900],
        }),
        2,
      ],
      ['none', null, 0],
      ['not a record', 'wallpaper.png', 0],
      ['a colour name', backdrop({ color: 'red' }), 0],
      ['a colour in capitals', backdrop({ color: '#C0B0A0' }), 0],
      ['a picture that is markup', backdrop({ dataUrl: 'data:image/svg+xml;base64,PHN2Zz4=' }), 0],
      ['a picture that is a page', backdrop({ dataUrl: 'data:text/html;base64,PGI+' }), 0],
      ['a picture with a quote', backdrop({ dataUrl: 'data:image/png;base64,AA")' }), 0],
      ['a viewport of three', backdrop({ viewport: [0, 0, 10] }), 0],
      ['a surface not a number', backdrop({ surfaces: [[0, 0, 'x', 10]] }), 0],
      ['a surface of infinity', backdrop({ surfaces: [[0, 0, Infinity, 10]] }), 0],
      ['65 surfaces', backdrop({ surfaces: Array.from({ length: 65 }, () => [0, 0, 1920, 1080]) }), 0],
      ['64 surfaces', backdrop({ surfaces: Array.from({ length: 64 }, () => [0, 0, 1920, 1080]) }), 64],
      ['no style', backdrop({ style: 3 }), 0],
    ];
    for (const [what, value, laid] of cases) {
      await t.test(what, async (tt) => {
        const { page, logs } = tankPage(tt, { value });
        updateMiniBacking(page, true);
        await settle();
        assert.equal(surfaces(page), laid);
        assert.equal(page.els.backdrop.hidden, false, 'the solid backdrop shows either way');
        assert.deepEqual(
          logs.filter((line) => line.startsWith('marevo mini-backing')),
          laid > 0 ? [`marevo mini-backing ${laid} ${value.style}`] : [],
        );
      });
    }
  });

  test('a failing question leaves the solid colour and no error', async (t) => {
    const { page } = tankPage(t, { error: 'no desktop' });
    updateMiniBacking(page, true);
    await settle();
    assert.equal(surfaces(page), 0);
    assert.equal(page.els.error.hidden, true);
  });

  test('turning it on again asks once; off hides and empties it', async (t) => {
    const { page, host } = tankPage(t, { value: backdrop() });
    updateMiniBacking(page, true);
    updateMiniBacking(page, true);
    await settle();
    assert.equal(host.named('get_mini_wallpaper_backing').length, 1);
    updateMiniBacking(page, false);
    assert.deepEqual([page.els.backdrop.hidden, surfaces(page)], [true, 0]);
    // Off, a refresh asks nothing.
    refreshMiniBacking(page);
    assert.equal(host.named('get_mini_wallpaper_backing').length, 1);
  });

  test('a refresh keeps the old surfaces until the new ones are ready; a reply after a newer change is dropped', async (t) => {
    const { page, host } = tankPage(t, { value: backdrop() });
    updateMiniBacking(page, true);
    await settle();
    const [first] = page.els.backdrop.children;
    host.rule('get_mini_wallpaper_backing', { hold: true });
    refreshMiniBacking(page);
    assert.deepEqual(page.els.backdrop.children, [first]);
    // Off and on again while the refresh is held: only the newest reply lands.
    updateMiniBacking(page, false);
    updateMiniBacking(page, true);
    assert.equal(host.heldCount('get_mini_wallpaper_backing'), 2);
    host.release('get_mini_wallpaper_backing', { value: backdrop({ style: 'tile' }) });
    await settle();
    assert.equal(surfaces(page), 0, 'the older reply is dropped');
    host.release('get_mini_wallpaper_backing', { value: backdrop({ style: 'stretch' }) });
    await settle();
    assert.deepEqual(
      page.els.backdrop.children.map((div) => div.style.backgroundSize),
      ['100% 100%'],
    );
  });

  test('a picture that decodes after a newer change is dropped too', async (t) => {
    let decoded;
    const globals = tankPageGlobals(t, {
      rules: { get_mini_wallpaper_backing: { value: backdrop() } },
      image: { width: 1, height: 1, hold: new Promise((done) => (decoded = done)) },
    });
    const page = createPage();
    updateMiniBacking(page, true);
    await settle();
    updateMiniBacking(page, false);
    decoded();
    await settle();
    assert.equal(surfaces(page), 0);
    assert.equal(globals.host.named('get_mini_wallpaper_backing').length, 1);
  });

  test('a window resize asks again once its size has settled for 80 ms', async (t) => {
    const { page, host, win } = tankPage(t, { value: backdrop() });
    watchBackingResize(page);
    updateMiniBacking(page, true);
    const asked = () => host.named('get_mini_wallpaper_backing').length;
    for (let k = 0; k < 3; k++) {
      win.fire('resize');
      t.mock.timers.tick(79);
    }
    assert.equal(asked(), 1);
    t.mock.timers.tick(1);
    assert.equal(asked(), 2);
  });
});
