import assert from 'node:assert/strict';
import { test } from 'node:test';
import { isTextEntry } from '../../../web/lib/text-entry.js';

// Stand-ins for elements: a tag, attributes, an enclosing element.
const element = (tagName, { role = null, editable = false, parent = null } = {}) => ({
  tagName,
  isContentEditable: editable,
  parentElement: parent,
  getAttribute: (name) => (name === 'role' ? role : null),
});

test('text fields, selects, textboxes and editable content, or anything inside them, take typing', () => {
  const cases = [
    // what, target, typing
    ['input', element('INPUT'), true],
    ['text area in lower case', element('textarea'), true],
    ['select', element('SELECT'), true],
    ['textbox role', element('DIV', { role: 'textbox' }), true],
    ['editable', element('DIV', { editable: true }), true],
    ['inside a textbox', element('SPAN', { parent: element('DIV', { role: 'textbox' }) }), true],
    ['deep inside a select', element('B', { parent: element('OPTION', { parent: element('SELECT') }) }), true],
    ['button', element('BUTTON'), false],
    ['other role', element('DIV', { role: 'button', parent: element('BODY') }), false],
    ['the body', element('BODY'), false],
    ['a tag-only stand-in', { tagName: 'INPUT' }, true],
    ['the window', { addEventListener() {} }, false],
    ['nothing', null, false],
    ['a text', 'INPUT', false],
  ];
  for (const [what, target, typing] of cases) assert.equal(isTextEntry(target), typing, what);
});
