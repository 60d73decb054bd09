import assert from 'node:assert/strict';
import { test } from 'node:test';
import { fakeDocument } from '../../../../support/fake-dom.mjs';
import { createPackMirror } from '../../../../../web/studio-page/tabs/gallery/pack-mirror.js';

// The board's pack row in a fake document, and the gallery's copy of it.
function mirrored() {
  const doc = fakeDocument();
  const clicks = [];
  for (const [id, tag] of [
    ['draw-roll', 'button'],
    ['draw-daily', 'button'],
    ['draw-typing', 'span'],
    ['draw-cat', 'span'],
    ['draw-pity', 'span'],
  ]) {
    const node = doc.createElement(tag);
    node.id = id;
    node.addEventListener('click', () => clicks.push(id));
    doc.body.append(node);
  }
  const mirror = createPackMirror(doc);
  doc.body.append(mirror.element);
  return { doc, mirror, clicks, el: (id) => doc.getElementById(id) };
}

test('the copies show what the board shows, and a click on a copy is a click on the board’s control', () => {
  const m = mirrored();
  Object.assign(m.el('draw-roll'), { textContent: 'Open ink pack (0)', disabled: true, title: '' });
  Object.assign(m.el('draw-daily'), { textContent: 'Claim daily pack', disabled: false });
  Object.assign(m.el('draw-cat'), { textContent: '🐱 +30%', hidden: true, title: 'Brambel runs' });
  m.el('draw-pity').textContent = 'Guaranteed in · T3: 10';
  m.mirror.sync();
  assert.deepEqual(
    ['gallery-roll', 'gallery-daily', 'gallery-cat', 'gallery-pity'].map((id) => {
      const copy = m.el(id);
      return [copy.textContent, copy.hidden, copy.disabled, copy.title];
    }),
    [
      ['Open ink pack (0)', false, true, ''],
      ['Claim daily pack', false, false, ''],
      ['🐱 +30%', true, false, 'Brambel runs'],
      ['Guaranteed in · T3: 10', false, false, ''],
    ],
  );
  m.el('gallery-roll').click();
  assert.deepEqual(m.clicks, [], 'a disabled copy does nothing');
  m.el('gallery-daily').click();
  assert.deepEqual(m.clicks, ['draw-daily']);

  m.el('draw-cat').hidden = false;
  m.mirror.sync();
  assert.equal(m.el('gallery-cat').hidden, false);
});

test('without the board’s row the copies hide', () => {
  const doc = fakeDocument();
  const mirror = createPackMirror(doc);
  mirror.sync();
  assert.ok(mirror.element.children.every((copy) => copy.hidden));
});
