// Counts as the page language writes them, following a change of language.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createBoardText } from '../../../../web/fish-lab/draw-board/board-context/text.js';

test('a count follows the page language, and an unknown one writes plain digits', () => {
  let language = 'en';
  const { formatNumber } = createBoardText({ getElementById: () => null }, { language: () => language });
  const cases = [
    ['en', '80,000'],
    ['de', '80.000'],
    ['not a language!', '80000'],
    ['en', '80,000'],
  ];
  for (const [lang, want] of cases) {
    language = lang;
    assert.equal(formatNumber(80000), want, lang);
  }
});
