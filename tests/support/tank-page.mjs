// The tank page's parts in node: the page's own markup (web/index.html) in
// a fake document, the globals the parts read (document, window, location,
// localStorage, Image, native) installed for one test, a stand-in host that
// answers by rules, and a renderer handle that records what it is told.
import { readFileSync } from 'node:fs';
import { installFakeHost } from './fake-host.mjs';
import { fakeDocument } from './fake-dom.mjs';
import { memoryStorage } from './memory-storage.mjs';
import { DEFAULT_TANK_STATE } from './tank-state.mjs';

const MARKUP = readFileSync(new URL('../../web/index.html', import.meta.url), 'utf8');
const TAG = /<(\/?)([a-z][a-z0-9]*)((?:\s+[\w-]+(?:="[^"]*")?)*)\s*(\/?)>|([^<]+)/g;
const ATTRIBUTE = /([\w-]+)(?:="([^"]*)")?/g;

const camel = (name) => name.replace(/-([a-z])/g, (_, c) => c.toUpperCase());

// The body of the tank page as elements of `doc`: tags, attributes (data-*
// also in the dataset, `hidden` as the property) and text.
function buildBody(doc) {
  const body = MARKUP.slice(MARKUP.indexOf('<body'), MARKUP.indexOf('</body>'));
  const open = [];
  for (const [, closing, tag, attributes, , text] of body.matchAll(TAG)) {
    if (text !== undefined) {
      if (text.trim() !== '' && open.length > 0) open.at(-1).ownText += text.trim();
      continue;
    }
    if (closing) {
      open.pop();
      continue;
    }
    const element = tag === 'body' ? doc.body : doc.createElement(tag);
    for (const [, name, value = ''] of attributes.matchAll(ATTRIBUTE)) {
      if (name === 'hidden') element.hidden = true;
      else element.setAttribute(name, value);
      if (name.startsWith('data-')) element.dataset[camel(name.slice(5))] = value;
    }
    if (tag !== 'body') open.at(-1).append(element);
    open.push(element);
  }
}

export function tankPageDocument() {
  const doc = fakeDocument();
  buildBody(doc);
  return doc;
}

// Pictures decode at once to `size` unless a test holds them back.
function fakeImageClass(size) {
  return class FakeImage {
    constructor() {
      this.src = '';
      this.naturalWidth = size.width;
      this.naturalHeight = size.height;
    }

    decode() {
      return size.hold ?? Promise.resolve();
    }
  };
}

const GLOBALS = ['document', 'window', 'location', 'localStorage', 'Image', 'native'];

// Installs the page's globals for the test `t` (undone after it) and
// answers them: `rules` as the fake host takes them (none: no host at all),
// `storage` the page storage's items, `search` the page address's query.
// console.log lines are kept in `logs`; console.error is silenced, as every
// failure the parts report lands in the error line too. setTimeout runs on
// the test's clock (t.mock.timers.tick), so no timer of the page outlives it.
export function tankPageGlobals(t, { rules = {}, host = true, storage = {}, search = '', image = { width: 1, height: 1 } } = {}) {
  const saved = GLOBALS.map((name) => [name, Object.getOwnPropertyDescriptor(globalThis, name)]);
  t.after(() => {
    for (const [name, descriptor] of saved) {
      if (descriptor) Object.defineProperty(globalThis, name, descriptor);
      else delete globalThis[name];
    }
  });
  const doc = tankPageDocument();
  const win = doc.defaultView;
  const items = memoryStorage(storage);
  const set = (name, value) => Object.defineProperty(globalThis, name, { value, configurable: true, writable: true });
  set('document', doc);
  set('window', win);
  set('location', new URL(`marevo://localhost/index.html${search}`));
  set('localStorage', items);
  set('Image', fakeImageClass(image));
  if (host) {
    installFakeHost({ rules });
    set('native', win.native);
  } else {
    delete globalThis.native;
  }
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const logs = [];
  t.mock.method(console, 'log', (line) => logs.push(line));
  t.mock.method(console, 'error', () => {});
  return { doc, win, storage: items, host: win.fakeHost ?? null, logs };
}

// A renderer handle that records every call as [name, ...args]; `answers`
// gives methods of its own (inspect, dropFood, …).
export function fakeRenderer(answers = {}) {
  const calls = [];
  const handle = new Proxy(
    { inspect: () => ({ frame: 0 }), ...answers },
    {
      get(target, name) {
        if (name === 'then' || typeof name === 'symbol') return undefined;
        if (name === 'calls') return calls;
        return (...args) => {
          calls.push([name, ...args]);
          return typeof target[name] === 'function' ? target[name](...args) : undefined;
        };
      },
    },
  );
  return handle;
}

// The calls of `handle` to `name`, their arguments only.
export const callsTo = (handle, name) => handle.calls.filter(([called]) => called === name).map(([, ...args]) => args);

// A session for the parts: records the tank states handed to it and the
// signals it relays; the vault store answers `gameStore`.
export function fakeSession(gameStore = {}) {
  const synced = [];
  const signals = [];
  return {
    synced,
    signals,
    gameStore,
    syncTankState: (state) => synced.push(state),
    signal: (...args) => signals.push(args),
  };
}

// The host's record of the mini tank at start.
export const MINI_STATE = DEFAULT_TANK_STATE;

// Lets every promise that is already settled run its reactions.
export const settle = () => new Promise((done) => setImmediate(done));
