// The pages' one HTML escaper: every markup character becomes its entity.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { escapeHtml } from '../../../web/lib/escape-html.js';

test('the five markup characters become entities, in any value, numbers included', () => {
  const cases = [
    // value, markup
    ['<img src=x onerror=alert(1)>', '&lt;img src=x onerror=alert(1)&gt;'],
    [`"quoted" & 'single'`, '&quot;quoted&quot; &amp; &#39;single&#39;'],
    ['&amp;', '&amp;amp;'],
    ['小明的呆头锦鲤', '小明的呆头锦鲤'],
    [42, '42'],
    [0, '0'],
    [Number.NaN, 'NaN'],
    [null, ''],
    [undefined, ''],
    [{ toString: () => '<b>' }, '&lt;b&gt;'],
  ];
  for (const [value, markup] of cases) assert.equal(escapeHtml(value), markup, String(value));
});
