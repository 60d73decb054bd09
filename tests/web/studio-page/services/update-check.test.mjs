// The studio's update bar: whether the feed's release shows it (version
// order, dismissal, service origin, bad replies), what it reads, which page
// its download button opens and how, and what dismissing keeps.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { checkForUpdate, relocalizeUpdateBar } from '../../../../web/studio-page/services/update-check.js';
import { fakeDocument } from '../../../support/fake-dom.mjs';
import { memoryStorage } from '../../../support/memory-storage.mjs';

const ORIGIN = 'https://svc.example';
const DISMISSED = 'marevo:dismissed-update';
const text = (remote, current) => `🎉 发现 Marevo 新版 v${remote}（当前 v${current}）· 含统一钱包、偷鱼与墨水优化`;

// A studio page with the bar's elements (`ids` chooses which) and a window
// whose open() is recorded.
function studioPage(ids = ['fish-update-bar', 'fish-update-text', 'fish-update-dl', 'fish-update-dismiss']) {
  const doc = fakeDocument();
  const opened = [];
  doc.defaultView.open = (...args) => opened.push(args);
  const nodes = {};
  for (const id of ids) {
    nodes[id] = doc.createElement(id === 'fish-update-text' ? 'span' : id === 'fish-update-bar' ? 'div' : 'button');
    nodes[id].id = id;
    doc.body.append(nodes[id]);
  }
  if (nodes['fish-update-bar']) nodes['fish-update-bar'].hidden = true;
  return { doc, opened, nodes };
}

// A feed reply: a JSON body (a record is serialised) with its status.
function feed(body, status = 200) {
  const textBody = typeof body === 'string' ? body : JSON.stringify(body);
  const fetches = [];
  const fetch = async (url, init) => {
    fetches.push([url, init]);
    return { ok: status >= 200 && status < 300, status, headers: { get: () => null }, text: async () => textBody };
  };
  return { fetch, fetches };
}

async function runCheck({
  reply = feed({ version: '0.2.0' }),
  settings = {},
  storage = memoryStorage(),
  host = null,
  page = studioPage(),
  lang = 'zh-CN',
} = {}) {
  await checkForUpdate({
    doc: page.doc,
    host,
    lang: () => lang,
    settings: { version: '0.1.2', serviceOrigin: ORIGIN, ...settings },
    fetch: reply.fetch,
    storage,
  });
  return page;
}

test('the feed decides whether the bar shows, what it reads and which page the download button opens', async () => {
  const page = `${ORIGIN}/download/Marevo-0.2.0.zip`;
  const cases = [
    // what, feed body or [body, status], settings, dismissed, [text, target] or null (no bar)
    ['a newer release, "v" dropped for the text', { version: 'v0.2.0', url: page }, {}, null, [text('0.2.0', '0.1.2'), page]],
    ['numbers, not text: 0.1.10 is newer than 0.1.2', { version: '0.1.10', url: page }, {}, null, [text('0.1.10', '0.1.2'), page]],
    ['the major part decides first', { version: '1.0.0' }, { version: '0.9.9' }, null, [text('1.0.0', '0.9.9'), `${ORIGIN}/`]],
    ['a missing part counts as 0', { version: '1' }, { version: '0.9' }, null, [text('1', '0.9'), `${ORIGIN}/`]],
    ['the same version', { version: '0.1.2', url: page }, {}, null, null],
    ['the same version with a "V"', { version: 'V0.1.2' }, {}, null, null],
    ['an older version', { version: '0.1.1' }, {}, null, null],
    ['a fourth part is not looked at', { version: '0.1.2.9' }, {}, null, null],
    ['a part that is not a number counts as 0', { version: '0.x.9' }, {}, null, null],
    ['the host reports no version: 0.1.2', { version: '0.1.3' }, { version: '' }, null, [text('0.1.3', '0.1.2'), `${ORIGIN}/`]],
    ['the host version with a "v" reads once', { version: '0.2.0' }, { version: 'v0.1.2' }, null, [text('0.2.0', '0.1.2'), `${ORIGIN}/`]],
    ['this version was dismissed', { version: 'v0.2.0' }, {}, 'v0.2.0', null],
    ['an older version was dismissed', { version: '0.2.1' }, {}, '0.2.0', [text('0.2.1', '0.1.2'), `${ORIGIN}/`]],
    [
      'a url on another host opens the service root',
      { version: '0.2.0', url: 'https://elsewhere.example/Marevo.zip' },
      {},
      null,
      [text('0.2.0', '0.1.2'), `${ORIGIN}/`],
    ],
    ['a host that only begins like the service', { version: '0.2.0', url: `${ORIGIN}.evil.example/x` }, {}, null, [text('0.2.0', '0.1.2'), `${ORIGIN}/`]],
    ['user info in front of another host', { version: '0.2.0', url: `${ORIGIN}@evil.example/x` }, {}, null, [text('0.2.0', '0.1.2'), `${ORIGIN}/`]],
    ['a url that is not text', { version: '0.2.0', url: ['x'] }, {}, null, [text('0.2.0', '0.1.2'), `${ORIGIN}/`]],
    ['no version', { url: page }, {}, null, null],
    ['a version that is not text', { version: 2 }, {}, null, null],
    ['a version too long to be one', { version: `9.${'0'.repeat(80)}` }, {}, null, null],
    ['a reply that is not OK', [{ version: '0.2.0' }, 404], {}, null, null],
    ['a reply that is not JSON', ['{"version": "0.2.0"', 200], {}, null, null],
    ['a reply past 64 KiB', [JSON.stringify({ version: '0.2.0', pad: 'x'.repeat(65536) }), 200], {}, null, null],
    ['a JSON reply that is not a record', ['null', 200], {}, null, null],
  ];
  for (const [what, body, settings, dismissed, shown] of cases) {
    const reply = Array.isArray(body) ? feed(...body) : feed(body);
    const storage = memoryStorage(dismissed === null ? {} : { [DISMISSED]: dismissed });
    const { nodes, opened } = await runCheck({ reply, settings, storage });
    const bar = nodes['fish-update-bar'];
    // One GET of the feed, stoppable by its time bound.
    const [[url, { signal, ...init }]] = reply.fetches;
    assert.deepEqual(
      [reply.fetches.length, url, init],
      [1, `${ORIGIN}/latest.json`, { method: 'GET', keepalive: false, cache: 'no-store', credentials: 'omit' }],
      what,
    );
    assert.ok(signal instanceof AbortSignal, what);
    assert.equal(bar.dataset.checked, 'true', what);
    if (shown === null) {
      assert.equal(bar.hidden, true, what);
      assert.notEqual(bar.style.display, 'flex', what);
      assert.equal(nodes['fish-update-text'].textContent, '', what);
      continue;
    }
    assert.deepEqual([bar.hidden, bar.style.display, nodes['fish-update-text'].textContent], [false, 'flex', shown[0]], what);
    nodes['fish-update-dl'].click();
    assert.deepEqual(opened, [[shown[1], '_blank', 'noopener,noreferrer']], what);
  }
});

test('without an https service origin, or without the bar, nothing is fetched', async () => {
  const cases = [
    // what, service origin, bar elements
    ['no service origin', '', undefined],
    ['an http origin', 'http://127.0.0.1:8080', undefined],
    ['an origin with a path', `${ORIGIN}/api`, undefined],
    ['no origin setting at all', undefined, undefined],
    ['no download button', ORIGIN, ['fish-update-bar', 'fish-update-text']],
    ['no text', ORIGIN, ['fish-update-bar', 'fish-update-dl']],
  ];
  for (const [what, serviceOrigin, ids] of cases) {
    const reply = feed({ version: '9.0.0' });
    const page = await runCheck({ reply, settings: { serviceOrigin }, page: studioPage(ids) });
    assert.deepEqual(reply.fetches, [], what);
    if (page.nodes['fish-update-bar']) assert.equal(page.nodes['fish-update-bar'].hidden, true, what);
  }
});

test('a fetch that throws ends the check quietly', async () => {
  const page = studioPage();
  await checkForUpdate({
    doc: page.doc,
    host: null,
    lang: () => 'en',
    settings: { version: '0.1.2', serviceOrigin: ORIGIN },
    fetch: () => Promise.reject(new TypeError('Failed to fetch')),
  });
  assert.equal(page.nodes['fish-update-bar'].hidden, true);
  assert.equal(page.nodes['fish-update-bar'].dataset.checked, 'true');
});

test('dismissing keeps the version for the session and hides the bar, even when the storage refuses it', async () => {
  for (const failing of [false, true]) {
    const storage = memoryStorage();
    if (failing) storage.failWrites();
    const { nodes } = await runCheck({ reply: feed({ version: 'v0.3.0' }), storage });
    nodes['fish-update-dismiss'].click();
    assert.deepEqual([nodes['fish-update-bar'].hidden, nodes['fish-update-bar'].style.display], [true, 'none'], `failing ${failing}`);
    assert.equal(storage.items.get(DISMISSED), failing ? undefined : 'v0.3.0');
  }
  // The bar works without its dismiss button.
  const { nodes } = await runCheck({ page: studioPage(['fish-update-bar', 'fish-update-text', 'fish-update-dl']) });
  assert.equal(nodes['fish-update-bar'].style.display, 'flex');
});

test('with the host the download goes through open_external_url, and the page opens it itself when the host refuses', async () => {
  const url = `${ORIGIN}/download/0.2.0`;
  const cases = [
    // what, host answer, opened by the page
    ['the host opens it', () => Promise.resolve(null), []],
    ['the host refuses', () => Promise.reject('disallowed_url'), [[url, '_blank', 'noopener,noreferrer']]],
    [
      'the bridge throws',
      () => {
        throw new Error('bridge gone');
      },
      [[url, '_blank', 'noopener,noreferrer']],
    ],
  ];
  for (const [what, answer, openedHere] of cases) {
    const invoked = [];
    const host = { invoke: (name, args) => (invoked.push([name, args]), answer()) };
    const { nodes, opened } = await runCheck({ reply: feed({ version: '0.2.0', url }), host });
    nodes['fish-update-dl'].click();
    await new Promise((settle) => setImmediate(settle));
    assert.deepEqual(invoked, [['open_external_url', { url }]], what);
    assert.deepEqual(opened, openedHere, what);
  }
});

test('the bar reads in the page language, and again in the new one after a switch', async () => {
  const english = '🎉 Marevo v0.2.0 is out (you have v0.1.2) · with the shared wallet, fish raids and better inks';
  const page = studioPage();
  page.nodes['fish-update-text'].setAttribute('data-copy', 'updateFound');
  const { nodes, doc } = await runCheck({ page, lang: 'en' });
  assert.equal(nodes['fish-update-text'].textContent, english);
  assert.equal(nodes['fish-update-text'].getAttribute('data-copy'), null, 'the copy pass no longer owns the text');
  relocalizeUpdateBar(doc, 'es');
  assert.equal(nodes['fish-update-text'].textContent, '🎉 Ya está Marevo v0.2.0 (tienes v0.1.2) · con monedero compartido, robos de peces y tintas mejoradas');
  relocalizeUpdateBar(doc, 'zh-CN');
  assert.equal(nodes['fish-update-text'].textContent, text('0.2.0', '0.1.2'));
  // A bar that never showed a release keeps its first text.
  const quiet = studioPage();
  quiet.nodes['fish-update-text'].textContent = 'first';
  relocalizeUpdateBar(quiet.doc, 'ko');
  assert.equal(quiet.nodes['fish-update-text'].textContent, 'first');
});
