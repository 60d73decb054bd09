// A language chosen in the studio through the whole stack: the program with
// its browser shell, a development studio window that makes the call, the
// tray (printed as `tray` lines) and the tank page in one Chromium.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, startHost } from '../support/harness.mjs';

let host;
let browser;
let tank;
let studio;

// Every text of a tray record's menu, submenus included.
function menuTexts(items) {
  return items.flatMap((item) => [item.text, ...menuTexts(item.items ?? [])]);
}
const trayHas = (text) => (tray) => menuTexts(tray.menu ?? []).includes(text);

const tankLabels = () =>
  tank.evaluate(() => ({
    lang: document.documentElement.lang,
    title: document.title,
    studio: document.getElementById('studio-toggle').textContent,
  }));

before(async () => {
  // The system language is Spanish, so the page's first answer is not the
  // English its document starts with.
  host = await startHost({
    args: ['--dev-window=studio=dev/bridge.html'],
    windows: ['main', 'studio'],
    env: { LANG: 'es_ES.UTF-8', LANGUAGE: undefined, LC_ALL: undefined, LC_MESSAGES: undefined },
  });
  browser = await launchBrowser({ webgl: true });
  const context = await browser.newContext({ viewport: { width: 360, height: 560 } });
  tank = await context.newPage();
  tank.setDefaultTimeout(300000);
  await tank.goto(host.urls.get('main'), { waitUntil: 'domcontentloaded' });
  // It asks for the language only once it listens to every host event.
  await tank.waitForFunction(() => document.documentElement.lang === 'es');
  studio = await context.newPage();
  studio.setDefaultTimeout(300000);
  await studio.goto(host.urls.get('studio'));
  await studio.waitForFunction(() => window.bridgeCheck?.hasHost === true);
});

after(async () => {
  await browser?.close();
  await host?.stop();
});

describe('language', () => {
  test('korean chosen in the studio relabels the tray and the tank page', async () => {
    await host.trayWhere(trayHas('Salir de Marevo'));
    await studio.evaluate(() => window.bridgeCheck.listen('language-changed'));

    const reply = await studio.evaluate(() => window.bridgeCheck.call('set_language', { code: 'ko' }));
    assert.deepEqual(reply, { ok: true, value: ['ko', true] });

    const tray = await host.trayWhere(trayHas('Marevo 종료'));
    assert.ok(menuTexts(tray.menu).includes('아쿠아리움 작업실 열기'), JSON.stringify(tray));
    await tank.waitForFunction(() => document.documentElement.lang === 'ko');
    assert.deepEqual(await tankLabels(), { lang: 'ko', title: 'Marevo · 아쿠아리움', studio: '작업실' });
    await studio.waitForFunction(() => window.bridgeCheck.events.length > 0);
    assert.deepEqual(await studio.evaluate(() => window.bridgeCheck.events), [['language-changed', ['ko', true]]]);
    assert.equal(await tank.evaluate(() => localStorage.getItem('marevo.language')), 'ko');
  });
});
