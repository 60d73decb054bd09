// The world pool button: the host opens the page; when it cannot, the
// page tries its own window, logs why, and says the page could not be
// opened. In a plain browser the page's own window is all there is.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { mountWorldPool } from '../../../web/studio-page/world-pool.js';
import { fakeDocument } from '../../support/fake-dom.mjs';
import { settle } from '../../support/fake-timers.mjs';

const ORIGIN = 'https://pool.example';

function poolButton(host) {
  const doc = fakeDocument();
  const button = doc.createElement('button');
  button.id = 'studio-pool';
  doc.body.append(button);
  const seen = { opened: [], notices: [], logged: [] };
  doc.defaultView.open = (...args) => seen.opened.push(args);
  mountWorldPool({ doc, host, notice: (key) => seen.notices.push(key), settings: { serviceOrigin: ORIGIN }, log: (...args) => seen.logged.push(args) });
  return { button, seen };
}

test('a refused or failing open says the page could not be opened and logs why; an opened one says nothing', async () => {
  const cases = [
    ['the host opens it', { invoke: async () => null }, { opened: 0, notices: [], logged: 0 }],
    ['the host refuses the address', { invoke: async () => Promise.reject('disallowed_url') }, { opened: 1, notices: ['poolOpenFailed'], logged: 1 }],
    [
      'the host command throws',
      {
        invoke: () => {
          throw new Error('no browser');
        },
      },
      { opened: 1, notices: ['poolOpenFailed'], logged: 1 },
    ],
    ['a plain browser', null, { opened: 1, notices: [], logged: 0 }],
  ];
  for (const [name, host, want] of cases) {
    const { button, seen } = poolButton(host);
    button.click();
    await settle();
    assert.deepEqual({ opened: seen.opened.length, notices: seen.notices, logged: seen.logged.length }, want, name);
    if (seen.opened.length) assert.deepEqual(seen.opened[0], [`${ORIGIN}/pool/`, '_blank', 'noopener,noreferrer'], name);
  }
});
