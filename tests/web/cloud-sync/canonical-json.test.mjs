// The page's canonical JSON against the table the host's test reads too:
// the same input gives the same text, byte for byte, whatever its keys
// look like (digits, astral characters, the range above the surrogates).
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { canonicalJson } from '../../../web/cloud-sync/canonical-json.js';

const TABLE = JSON.parse(readFileSync(new URL('../../support/canonical-json-cases.json', import.meta.url), 'utf8'));
const utf8 = (text) => [...new TextEncoder().encode(text)];

test("the page's canonical text is the host's, byte for byte, for every shared case", async (t) => {
  for (const { name, json, text } of TABLE.cases) {
    await t.test(name, () => assert.deepEqual(utf8(canonicalJson(JSON.parse(json))), utf8(text)));
  }
});

test('members come in the order of their UTF-8 bytes whatever order they were made in', () => {
  const keys = ['2', '14', 'a', '\u{1F600}', '\uE000', '\uFFFF', '\uD7FF', '', '10', 'é', '\u{10000}', '\uFB01'];
  const byBytes = [...keys].sort((a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)));
  const expected = `{${byBytes.map((key) => `${JSON.stringify(key)}:[${JSON.stringify(key)}]`).join(',')}}`;
  for (const order of [keys, [...keys].reverse(), byBytes]) {
    assert.equal(canonicalJson(Object.fromEntries(order.map((key) => [key, [key]]))), expected);
  }
});

test('what JSON.stringify leaves out or writes as null stays so', () => {
  const cases = [
    [{ b: undefined, a: 1, f: () => 1 }, '{"a":1}'],
    [[undefined, () => 1, Number.NaN, Infinity], '[null,null,null,null]'],
    [{ at: new Date(0), n: Object(2) }, '{"at":"1970-01-01T00:00:00.000Z","n":2}'],
    ['text', '"text"'],
  ];
  for (const [value, text] of cases) assert.equal(canonicalJson(value), text);
  assert.equal(canonicalJson(undefined), undefined);
  const loop = { a: {} };
  loop.a.back = loop;
  assert.throws(() => canonicalJson(loop), TypeError);
});
