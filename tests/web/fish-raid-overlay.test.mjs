import assert from 'node:assert/strict';
import { test } from 'node:test';
import { attachIntruderDragCatch, buildTrophyPresentation } from '../../web/fish-raid-overlay.js';
import { fakeDocument } from '../support/fake-dom.mjs';

// A tank 300 × 200 px at (100, 100) and a cat on it; the drag starts at
// (380, 120), near the tank's right edge at x = 400.
function setUp() {
  const doc = fakeDocument();
  const tankEl = doc.createElement('div');
  tankEl.box = { left: 100, top: 100, width: 300, height: 200 };
  const catEl = doc.createElement('div');
  tankEl.append(catEl);
  doc.body.append(tankEl);
  const caught = [];
  const raid = { raidId: 'r1', attackerName: 'Ann' };
  const detach = attachIntruderDragCatch({ catEl, tankEl, raid, lang: 'en', onCaught: (r) => caught.push(r) });
  return { catEl, caught, raid, detach };
}

const fire = (el, type, clientX, clientY, extra = {}) =>
  el.fire(type, { clientX, clientY, pointerId: 3, pointerType: 'mouse', button: 0, preventDefault() {}, ...extra });

function drag(catEl, path, end = 'pointerup') {
  const [start, ...moves] = path;
  fire(catEl, 'pointerdown', ...start);
  for (const point of moves) fire(catEl, 'pointermove', ...point);
  const last = path.at(-1);
  fire(catEl, end, ...(end === 'pointercancel' ? [0, 0] : last));
}

test('a release more than 24 px outside the tank or after a drag of 64 px catches; anything less snaps back', () => {
  const cases = [
    // what, path (start first), caught
    [
      '24 px outside, a 44 px drag',
      [
        [380, 120],
        [424, 120],
      ],
      false,
    ],
    [
      '25 px outside, a 45 px drag',
      [
        [380, 120],
        [425, 120],
      ],
      true,
    ],
    [
      '25 px above the top',
      [
        [380, 120],
        [380, 75],
      ],
      true,
    ],
    [
      'a 63 px drag inside',
      [
        [120, 120],
        [183, 120],
      ],
      false,
    ],
    [
      'a 64 px drag inside',
      [
        [120, 120],
        [184, 120],
      ],
      true,
    ],
    [
      'a 64 px drag on the diagonal',
      [
        [120, 120],
        [158.4, 171.2],
      ],
      true,
    ],
    [
      'out and back in',
      [
        [380, 120],
        [500, 120],
        [390, 130],
      ],
      false,
    ],
  ];
  for (const [what, path, caughtIt] of cases) {
    const { catEl, caught, raid } = setUp();
    drag(catEl, path);
    assert.deepEqual(caught, caughtIt ? [raid] : [], what);
    assert.equal(catEl.classList.contains('raid-cat-vanish'), caughtIt, what);
    assert.equal(catEl.classList.contains('raid-cat-lifted'), false, what);
    assert.equal(catEl.classList.contains('raid-cat-ready'), false, what);
    if (!caughtIt) assert.equal(catEl.style.transform, '', `${what}: back in place`);
  }
});

test('while dragging the cat is lifted, follows the pointer, tilts 0.12° a pixel up to ±18° and shows when a release would catch', () => {
  const { catEl } = setUp();
  fire(catEl, 'pointerdown', 380, 120);
  assert.equal(catEl.captured, 3, 'the pointer is captured');
  assert.ok(catEl.classList.contains('raid-cat-lifted'));
  const cases = [
    // to, offset, tilt in degrees, ready
    [[390, 125], [10, 5], 1.2, false],
    [[330, 120], [-50, 0], -6, false],
    [[530, 120], [150, 0], 18, true],
    [[580, 120], [200, 0], 18, true],
    [[180, 120], [-200, 0], -18, true],
    [[424, 120], [44, 0], 5.28, false],
  ];
  for (const [[x, y], offset, tilt, ready] of cases) {
    fire(catEl, 'pointermove', x, y);
    const [, dx, dy, degrees] = /^translate\((-?[\d.]+)px, (-?[\d.]+)px\) rotate\((-?[\d.]+)deg\)$/.exec(catEl.style.transform);
    assert.deepEqual([Number(dx), Number(dy)], offset, `${x},${y}`);
    assert.ok(Math.abs(Number(degrees) - tilt) < 1e-9, `${x},${y}: ${degrees}`);
    assert.equal(catEl.classList.contains('raid-cat-ready'), ready, `${x},${y}`);
  }
});

test('a cancel decides by the last move; the cat is caught once; another pointer or a detached cat does nothing', () => {
  const cancelled = setUp();
  drag(
    cancelled.catEl,
    [
      [380, 120],
      [480, 120],
    ],
    'pointercancel',
  );
  assert.deepEqual(cancelled.caught, [cancelled.raid]);
  drag(cancelled.catEl, [
    [380, 120],
    [480, 120],
  ]);
  assert.equal(cancelled.caught.length, 1, 'once');

  const other = setUp();
  fire(other.catEl, 'pointerdown', 380, 120);
  fire(other.catEl, 'pointermove', 500, 120, { pointerId: 9 });
  fire(other.catEl, 'pointerup', 500, 120, { pointerId: 9 });
  assert.equal(other.caught.length, 0, 'another pointer');
  fire(other.catEl, 'pointerup', 380, 120);

  const right = setUp();
  fire(right.catEl, 'pointerdown', 380, 120, { button: 2 });
  assert.equal(right.catEl.classList.contains('raid-cat-lifted'), false, 'the right button lifts nothing');

  const detached = setUp();
  detached.detach();
  drag(detached.catEl, [
    [380, 120],
    [600, 120],
  ]);
  assert.equal(detached.caught.length, 0);
  assert.deepEqual(detached.catEl.listeners.get('pointerdown'), []);
});

test('the cat carries the raid id and the hint in the page language', () => {
  const { catEl } = setUp();
  assert.equal(catEl.dataset.raidId, 'r1');
  assert.equal(catEl.title, "Ann's cat is eyeing your fish! Drag it off!");
  assert.equal(catEl.style.cursor, 'grab');
  assert.equal(catEl.style.userSelect, 'none');
});

test('a trophy is presented for return, never for deletion, glowing on its first day', () => {
  const now = 5_000_000_000;
  const cases = [
    // what, trophy, lang, badge, highlighted
    ['a fresh one', { stolenId: 's1', fishId: 'f1', originalOwnerName: 'Ann', highlightUntil: now + 1 }, 'zh-CN', '偷自 Ann', true],
    ['an old one from nobody named', { stolenId: 's2', fishId: 'f2', stolenAt: now - 86400000 }, 'en', 'Stolen from Friend', false],
    ['a past highlight wins over a recent theft', { stolenId: 's3', highlightUntil: now - 1, stolenAt: now - 1000 }, 'en', 'Stolen from Friend', false],
  ];
  for (const [what, trophy, lang, badgeText, highlighted] of cases) {
    assert.deepEqual(
      buildTrophyPresentation(trophy, { lang, now }),
      {
        stolenId: trophy.stolenId,
        fishId: trophy.fishId ?? '',
        badgeText,
        returnButtonText: lang === 'en' ? 'Return to Friend' : '归还给好友',
        isFirstDayHighlight: highlighted,
        glowColor: highlighted ? '#ffd859' : null,
        allowDelete: false,
        allowReturn: true,
      },
      what,
    );
  }
});
