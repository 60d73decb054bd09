import assert from 'node:assert/strict';
import { test } from 'node:test';
import { TABS, createViewPause, viewsPaused } from '../../../web/studio-page/tabs.js';

test('the tabs come in their order', () => {
  assert.deepEqual(
    TABS.map((tab) => tab.name),
    ['draw', 'decor', 'tank', 'water', 'gallery', 'raid'],
  );
});

test('the board views run only on the draw tab once started, the gallery views only on the gallery tab, neither while away', () => {
  const cases = [
    [{ tab: 'draw' }, { board: false, gallery: true }],
    [{ tab: 'gallery' }, { board: true, gallery: false }],
    [{ tab: 'decor' }, { board: true, gallery: true }],
    [{ tab: 'tank' }, { board: true, gallery: true }],
    [
      { tab: 'draw', hidden: true },
      { board: true, gallery: true },
    ],
    [
      { tab: 'draw', blurred: true },
      { board: true, gallery: true },
    ],
    [
      { tab: 'gallery', leaving: true },
      { board: true, gallery: true },
    ],
    [
      { tab: 'gallery', blurred: true },
      { board: true, gallery: true },
    ],
    [
      { tab: 'draw', starting: true },
      { board: true, gallery: true },
    ],
    [
      { tab: 'gallery', starting: true },
      { board: true, gallery: false },
    ],
  ];
  for (const [facts, want] of cases) assert.deepEqual({ ...viewsPaused(facts) }, want, JSON.stringify(facts));
});

test('each kind of view hears only the changes of its own answer', () => {
  const heard = [];
  const views = createViewPause({
    board: { setPaused: (paused) => heard.push(['board', paused]) },
    gallery: { setPaused: (paused) => heard.push(['gallery', paused]) },
  });
  assert.deepEqual(heard, [
    ['board', false],
    ['gallery', true],
  ]);
  heard.length = 0;
  views.set({ tab: 'gallery' });
  assert.deepEqual(heard, [
    ['board', true],
    ['gallery', false],
  ]);
  heard.length = 0;
  views.set({ tab: 'gallery' });
  views.set({ tab: 'decor' });
  assert.deepEqual(heard, [['gallery', true]], 'a repeat tells nothing; leaving the gallery pauses it only');
  heard.length = 0;
  views.set({ tab: 'draw', leaving: true });
  assert.deepEqual(heard, [], 'minimising: the board stays paused');
  views.set({ hidden: true });
  views.set({ hidden: false, leaving: false });
  assert.deepEqual(heard, [['board', false]], 'back in sight the board runs again, once');
});

test('a page that starts holds the board views until its start is over', () => {
  const heard = [];
  const views = createViewPause({
    board: { setPaused: (paused) => heard.push(['board', paused]) },
    gallery: { setPaused: (paused) => heard.push(['gallery', paused]) },
    starting: true,
  });
  views.set({ tab: 'draw' });
  assert.deepEqual(heard, [
    ['board', true],
    ['gallery', true],
  ]);
  heard.length = 0;
  views.set({ starting: false });
  assert.deepEqual(heard, [['board', false]]);
});
