// The budget rule: owned ink never goes beyond the bag, an over-budget
// drawing can still be erased, trial ink paints freely.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { changeAllowed, hasTrialInk, isOverBudget } from '../../../../web/fish-lab/draw-board/budget.js';
import { makeInkGrid, measureInkGrid, paintInkGrid } from '../../../../web/fish-lab/draw-model.js';

const GOLD = 't4_gold_dust';
const GOLD_INDEX = 127;
const owned =
  (trial = []) =>
  (id) =>
    trial.includes(id);

// A grid-sized stroke covering `cells` cells fully.
function cells(count, from = 0) {
  const grid = makeInkGrid();
  const rgba = new Uint8ClampedArray(grid.inkIdGrid.length * 4);
  for (let i = from; i < from + count; i++) rgba[i * 4 + 3] = 255;
  return rgba;
}

describe('a change against the bag', () => {
  const cases = [
    { name: 'a 150 px stroke with 100 px in the bag', before: {}, after: { [GOLD]: 150 }, bag: { [GOLD]: 100 }, allowed: false },
    { name: 'a stroke that uses the bag exactly', before: {}, after: { [GOLD]: 100 }, bag: { [GOLD]: 100 }, allowed: true },
    { name: 'a hair above the bag, within 1e-9', before: {}, after: { [GOLD]: 100 + 5e-10 }, bag: { [GOLD]: 100 }, allowed: true },
    { name: 'erasing 60 px of an older 150 px drawing', before: { [GOLD]: 150 }, after: { [GOLD]: 90 }, bag: { [GOLD]: 100 }, allowed: true },
    { name: 'adding to a drawing already over budget', before: { [GOLD]: 150 }, after: { [GOLD]: 151 }, bag: { [GOLD]: 100 }, allowed: false },
    { name: 'an ink that is not in the bag at all', before: {}, after: { t1_pearl_aqua: 1 }, bag: {}, allowed: false },
    { name: 'trial ink, however much', before: {}, after: { t1_pearl_aqua: 5000 }, bag: {}, trial: ['t1_pearl_aqua'], allowed: true },
    {
      name: 'one owned ink over while another is fine',
      before: {},
      after: { [GOLD]: 10, t4_silver_stream: 20 },
      bag: { [GOLD]: 50, t4_silver_stream: 5 },
      allowed: false,
    },
  ];
  for (const c of cases) {
    test(c.name, () => {
      const spent = { beforeAll: c.before, afterAll: c.after, beforeVisible: c.before, afterVisible: c.after };
      assert.equal(changeAllowed(spent, c.bag, owned(c.trial)), c.allowed);
    });
  }

  test('a change that only the visible layers make worse is blocked', () => {
    const spent = { beforeAll: { [GOLD]: 150 }, afterAll: { [GOLD]: 150 }, beforeVisible: { [GOLD]: 0 }, afterVisible: { [GOLD]: 150 } };
    assert.equal(changeAllowed(spent, { [GOLD]: 100 }, owned()), false);
  });

  test('measured on real grids: 150 px dropped, erasing 60 px of 150 allowed', () => {
    const bag = { [GOLD]: 100 };
    const empty = measureInkGrid(makeInkGrid()).spent;
    const stroke = measureInkGrid(paintInkGrid(makeInkGrid(), cells(150), GOLD_INDEX)).spent;
    assert.equal(stroke[GOLD], 150);
    assert.equal(changeAllowed({ beforeAll: empty, afterAll: stroke, beforeVisible: empty, afterVisible: stroke }, bag, owned()), false);
    const erased = measureInkGrid(paintInkGrid(paintInkGrid(makeInkGrid(), cells(150), GOLD_INDEX), cells(60), 0, 1, true)).spent;
    assert.equal(erased[GOLD], 90);
    assert.equal(changeAllowed({ beforeAll: stroke, afterAll: erased, beforeVisible: stroke, afterVisible: erased }, bag, owned()), true);
  });
});

describe('the save row state', () => {
  test('over budget and trial ink are told apart', () => {
    assert.equal(isOverBudget({ [GOLD]: 101 }, { [GOLD]: 100 }, owned()), true);
    assert.equal(isOverBudget({ [GOLD]: 101 }, {}, owned([GOLD])), false);
    assert.equal(hasTrialInk({ [GOLD]: 101 }, owned([GOLD])), true);
    assert.equal(hasTrialInk({ [GOLD]: 0 }, owned([GOLD])), false);
    assert.equal(hasTrialInk({ [GOLD]: 3 }, owned()), false);
  });
});
