import assert from 'node:assert/strict';
import { test } from 'node:test';
import { escapeLeavesFullscreen } from '../../../../web/studio-page/window/escape-key.js';

const element = (tagName, { role = null, parent = null, editable = false } = {}) => ({
  tagName,
  parentElement: parent,
  isContentEditable: editable,
  getAttribute: (name) => (name === 'role' ? role : null),
});
const body = element('BODY');
const giant = { tier: 'wallpaper', attached: false, coverage: 'fullscreen' };

test('Escape leaves the giant tank full screen only when nothing else owns the key', () => {
  const cases = [
    ['on the page', { key: 'Escape', target: body }, giant, false, true],
    ['on a button', { key: 'Escape', target: element('BUTTON', { parent: body }) }, giant, false, true],
    ['another key', { key: 'Enter', target: body }, giant, false, false],
    ['held down', { key: 'Escape', repeat: true, target: body }, giant, false, false],
    ['a modal dialog open', { key: 'Escape', target: body }, giant, true, false],
    ['the name field', { key: 'Escape', target: element('INPUT', { parent: body }) }, giant, false, false],
    ['a text area', { key: 'Escape', target: element('TEXTAREA') }, giant, false, false],
    ['the canvas', { key: 'Escape', target: element('CANVAS', { parent: body }) }, giant, false, false],
    ['a select', { key: 'Escape', target: element('SELECT') }, giant, false, false],
    ['inside a list box', { key: 'Escape', target: element('DIV', { parent: element('UL', { role: 'listbox' }) }) }, giant, false, false],
    ['editable text', { key: 'Escape', target: element('DIV', { editable: true }) }, giant, false, false],
    ['attached', { key: 'Escape', target: body }, { ...giant, attached: true, coverage: 'desktop' }, false, false],
    ['in the work area', { key: 'Escape', target: body }, { ...giant, coverage: 'workarea' }, false, false],
    ['the mini tank', { key: 'Escape', target: body }, { tier: 'mini', attached: false, coverage: 'windowed' }, false, false],
  ];
  for (const [name, event, state, dialogOpen, want] of cases) assert.equal(escapeLeavesFullscreen(event, state, dialogOpen), want, name);
});
