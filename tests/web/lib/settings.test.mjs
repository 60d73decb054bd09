import assert from 'node:assert/strict';
import { test } from 'node:test';
import { FALLBACK_VERSION, pageVersion, readSettings } from '../../../web/lib/settings.js';

const EMPTY = { version: '', serviceOrigin: '', siteOrigin: '' };

test('without a host, or with a host that has no settings, every value is empty', () => {
  assert.equal(globalThis.native, undefined);
  const cases = [
    ['no host (no page global either)', undefined],
    ['null host', null],
    ['a host without settings', { invoke() {} }],
    ['settings that are not an object', { settings: 'https://evil.example' }],
    ['settings null', { settings: null }],
  ];
  for (const [what, host] of cases) {
    const settings = readSettings(host);
    assert.deepEqual(settings, EMPTY, what);
    assert.ok(Object.isFrozen(settings), what);
  }
});

test('a host with odd values gives strings only, in a frozen record of the known names', () => {
  const host = {
    settings: {
      version: '0.1.2',
      serviceOrigin: { toString: () => 'https://evil.example' },
      siteOrigin: 8080,
      extra: 'https://other.example',
    },
  };
  const settings = readSettings(host);
  assert.deepEqual(settings, { version: '0.1.2', serviceOrigin: '', siteOrigin: '' });
  assert.ok(Object.isFrozen(settings));
  assert.throws(() => {
    settings.serviceOrigin = 'https://evil.example';
  }, TypeError);
  // The record is a copy: a later change to the host's object is not seen.
  host.settings.version = '9.9.9';
  assert.equal(settings.version, '0.1.2');
  assert.deepEqual(readSettings({ settings: { version: '1', serviceOrigin: 'http://127.0.0.1:9', siteOrigin: '' } }), {
    version: '1',
    serviceOrigin: 'http://127.0.0.1:9',
    siteOrigin: '',
  });
});

test('the page global is read when no host is given', () => {
  globalThis.native = { settings: { version: '2.0.0', serviceOrigin: null, siteOrigin: 'https://site.example' } };
  try {
    assert.deepEqual(readSettings(), { version: '2.0.0', serviceOrigin: '', siteOrigin: 'https://site.example' });
  } finally {
    delete globalThis.native;
  }
});

test('the pages’ version: the host’s, or the build’s when the host reports none', () => {
  const cases = [
    [{ version: '0.3.0' }, '0.3.0'],
    [{ version: '' }, FALLBACK_VERSION],
    [readSettings(null), FALLBACK_VERSION],
    [null, FALLBACK_VERSION],
  ];
  for (const [settings, version] of cases) assert.equal(pageVersion(settings), version, JSON.stringify(settings));
});
