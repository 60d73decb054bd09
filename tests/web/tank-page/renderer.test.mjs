// Loading the renderer: a renderer that cannot start leaves the page
// without one, says why, and still settles. In node the renderer cannot
// start (the fake document makes no canvas).
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createPage } from '../../../web/tank-page/page.js';
import { loadRenderer } from '../../../web/tank-page/renderer.js';
import { fakeSession, tankPageGlobals } from '../../support/tank-page.mjs';

test('a renderer that cannot start: the load answers null, the error line says why, and waiting feeds stay queued', async (t) => {
  tankPageGlobals(t);
  const page = createPage();
  page.session = fakeSession();
  page.queuedFeeds = 2;
  assert.equal(await loadRenderer(page), null);
  assert.equal(page.tank, null);
  assert.equal(page.els.error.hidden, false);
  assert.match(page.els.error.textContent, /^Marevo：\S/);
  assert.equal(page.queuedFeeds, 2);
});
