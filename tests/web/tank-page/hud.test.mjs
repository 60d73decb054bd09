// The tank window's notices and labels: the status line, the onboarding
// highlight, the update notice and the labels in the page language.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { text } from '../../../web/locale.js';
import { STORAGE_KEYS } from '../../../web/lib/storage-keys.js';
import { highlightTank, relabel, renderHud, setHintCopy, showStatus, showUpdateNotice } from '../../../web/tank-page/hud.js';
import { createPage } from '../../../web/tank-page/page.js';
import { tankPageGlobals } from '../../support/tank-page.mjs';

function tankPage(t) {
  const globals = tankPageGlobals(t);
  return { ...globals, page: createPage() };
}

describe('notices', () => {
  test('the status line shows for 7 s after its latest message', (t) => {
    const { page } = tankPage(t);
    showStatus(page, 'first');
    t.mock.timers.tick(5000);
    showStatus(page, 'second');
    t.mock.timers.tick(6999);
    assert.deepEqual([page.els.status.textContent, page.els.status.hidden], ['second', false]);
    t.mock.timers.tick(1);
    assert.equal(page.els.status.hidden, true);
  });

  test('the tank is highlighted for 2.7 s, counted again from a repeated highlight', (t) => {
    const { page } = tankPage(t);
    const highlighted = () => page.els.app.classList.contains('onboarding-highlight');
    highlightTank(page);
    t.mock.timers.tick(2000);
    highlightTank(page);
    t.mock.timers.tick(2699);
    assert.equal(highlighted(), true);
    t.mock.timers.tick(1);
    assert.equal(highlighted(), false);
  });

  test('an update notice is one status bubble for 7 s; a new one replaces it; no text, no bubble', (t) => {
    const { doc } = tankPage(t);
    const bubbles = () => doc.body.children.filter((node) => node.id === 'updated-notice');
    for (const nothing of ['', null, 7, ['Updated']]) showUpdateNotice(nothing);
    assert.deepEqual(bubbles(), []);
    showUpdateNotice('Updated to 0.1.1');
    t.mock.timers.tick(3000);
    showUpdateNotice('Updated to 0.1.2');
    const [bubble] = bubbles();
    assert.equal(bubbles().length, 1);
    assert.deepEqual([bubble.textContent, bubble.getAttribute('role')], ['Updated to 0.1.2', 'status']);
    t.mock.timers.tick(7000);
    assert.deepEqual(bubbles(), []);
  });
});

describe('labels', () => {
  test('the page language sets every label, the title and the stored language', (t) => {
    const { page, doc, storage } = tankPage(t);
    setHintCopy(page, 'zh-CN');
    assert.deepEqual(
      {
        lang: doc.documentElement.lang,
        title: doc.title,
        hint: page.els.hint.textContent,
        studio: page.els.studioToggle.textContent,
        closeTitle: page.els.closeApp.getAttribute('title'),
        stored: storage.getItem(STORAGE_KEYS.language),
      },
      { lang: 'zh-CN', title: 'Marevo · 水族缸', hint: '点这里画你的第一条鱼', studio: '工作台', closeTitle: text('hudClose', 'zh-CN'), stored: 'zh-CN' },
    );
    assert.notEqual(text('hudClose', 'zh-CN'), text('hudClose', 'en'));
    assert.equal(page.lang, 'zh-CN');
  });

  test('the host language is a code or a list led by one; anything else changes nothing', (t) => {
    const { page, doc } = tankPage(t);
    const cases = [
      // payload, page language after
      [['ja', true], 'ja'],
      ['en', 'en'],
      ['', 'en'],
      [[], 'en'],
      [[7], 'en'],
      [null, 'en'],
      [{ code: 'ko' }, 'en'],
    ];
    for (const [payload, lang] of cases) {
      relabel(page, payload);
      assert.equal(page.lang, lang, JSON.stringify(payload));
      assert.equal(doc.documentElement.lang, lang, JSON.stringify(payload));
    }
  });

  test('the full-screen button reads by coverage, in the page language', (t) => {
    const { page } = tankPage(t);
    // The tooltip is the page's own element (its text is also the
    // button's accessible name), never the web view's title.
    const button = page.els.exitFullscreen;
    const label = () => [button.textContent, button.getAttribute('aria-label'), document.getElementById(button.getAttribute('aria-describedby'))?.textContent];
    page.state = { ...page.state, tier: 'wallpaper', coverage: 'fullscreen' };
    renderHud(page);
    assert.deepEqual(label(), ['Exit full screen', 'Exit full screen (Esc)', 'Exit full screen (Esc)']);
    page.state = { ...page.state, coverage: 'workarea' };
    renderHud(page);
    assert.deepEqual(label(), ['Cover screen', 'Cover screen', 'Cover screen']);
    setHintCopy(page, 'zh-CN');
    assert.deepEqual(label(), Array(3).fill(text('cover', 'zh-CN')));
    assert.equal(button.title ?? '', '');
  });

  test('the wallpaper buttons are off without a host and while a request runs', (t) => {
    const { page } = tankPage(t);
    const off = () => [page.els.miniWallpaper.disabled, page.els.fullscreenWallpaper.disabled];
    renderHud(page);
    assert.deepEqual(off(), [false, false]);
    page.wallpaperPending = true;
    renderHud(page);
    assert.deepEqual(off(), [true, true]);
    page.wallpaperPending = false;
    page.hasHost = false;
    renderHud(page);
    assert.deepEqual(off(), [true, true]);
  });
});
