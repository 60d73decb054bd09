import assert from 'node:assert/strict';
import { test } from 'node:test';
import { text } from '../../../web/locale.js';
import { countText, tankCapacity } from '../../../web/studio-page/info-line.js';
import { readLanguageAnswer } from '../../../web/studio-page/language.js';

test('the capacity comes from the vault store, else from the tier', () => {
  const cases = [
    [12, 'mini', 12],
    [undefined, 'mini', 10],
    [undefined, 'large', 25],
    [undefined, 'wallpaper', 50],
    [0, 'large', 25],
    [2.5, 'large', 25],
    ['30', 'wallpaper', 50],
    [undefined, 'sideways', 10],
  ];
  for (const [given, tier, want] of cases) assert.equal(tankCapacity(given, tier), want, `${given} ${tier}`);
  assert.equal(
    countText((key) => text(key, 'en'), 'large', 3, 25),
    'Large tank · 3/25 fish',
  );
});

test('a language answer names one of the six languages', () => {
  const cases = [
    [['es', true], { code: 'es', overridden: true }],
    [['zh-TW', false], { code: 'zh-TW', overridden: false }],
    ['ja', { code: 'ja', overridden: true }],
    [['fr', true], null],
    [[null, false], null],
    [{ code: 'en' }, null],
  ];
  for (const [payload, want] of cases) assert.deepEqual(readLanguageAnswer(payload), want, JSON.stringify(payload));
});
