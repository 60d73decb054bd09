// The pages' one service request: the base and path checked once, the
// failure record of every way a request can end badly, the time bound, the
// reply-size bound and the caller's stop.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { serviceBase, serviceRequest, serviceUrl } from '../../../web/lib/service-request.js';

test('a service base is an http(s) origin, with a path only where asked, https only where asked', () => {
  const cases = [
    // candidate, options, base or null
    ['https://svc.example', {}, 'https://svc.example'],
    ['https://svc.example/', {}, 'https://svc.example'],
    ['http://127.0.0.1:8080', {}, 'http://127.0.0.1:8080'],
    ['http://127.0.0.1:8080', { secure: true }, null],
    ['https://svc.example/api', {}, null],
    ['https://svc.example/api', { withPath: true }, 'https://svc.example/api'],
    [' https://svc.example/api// ', { withPath: true }, 'https://svc.example/api'],
    ['https://svc.example/?q=1', { withPath: true }, null],
    ['https://svc.example/#x', { withPath: true }, null],
    ['https://user:pw@svc.example', { withPath: true }, null],
    ['https://user@svc.example', {}, null],
    ['ftp://svc.example', {}, null],
    ['javascript:alert(1)', { withPath: true }, null],
    ['svc.example', {}, null],
    ['', {}, null],
    [undefined, {}, null],
    [{ toString: () => 'https://svc.example' }, {}, null],
  ];
  for (const [candidate, options, base] of cases) assert.equal(serviceBase(candidate, options), base, `${String(candidate)} ${JSON.stringify(options)}`);
  assert.equal(serviceUrl('https://svc.example/', '/api/pool/list'), 'https://svc.example/api/pool/list');
  assert.equal(serviceUrl('https://svc.example/x', '/api/pool/list'), null);
});

// A reply as fetch gives it: a status and a body read whole.
const replyOf = (text, status = 200, headers = {}) => ({
  ok: status >= 200 && status < 300,
  status,
  headers: { get: (name) => headers[name] ?? null },
  text: async () => text,
});

// Timers the test runs by hand.
function manualTimers() {
  const pending = new Map();
  let next = 0;
  return {
    pending,
    setTimer: (fn, ms) => {
      pending.set(++next, { fn, ms });
      return next;
    },
    clearTimer: (id) => pending.delete(id),
    fire() {
      for (const [id, { fn }] of [...pending]) {
        pending.delete(id);
        fn();
      }
    },
  };
}

const URL_OK = 'https://svc.example/api/x';

test('each outcome of one request: the data, or one failure record {code, status}', async () => {
  const cases = [
    // what, request options, fetch, outcome
    ['a JSON reply', {}, async () => replyOf('{"a":1}'), { ok: true, status: 200, httpOk: true, data: { a: 1 } }],
    ['text asked for', { reply: 'text' }, async () => replyOf('plain'), { ok: true, status: 200, httpOk: true, text: 'plain' }],
    ['nothing read', { reply: 'none' }, async () => replyOf('ignored'), { ok: true, status: 204, httpOk: true }, 204],
    ['no url', { url: null }, async () => replyOf('{}'), { failure: { code: 'no_service' } }],
    ['no fetch', { fetch: null }, null, { failure: { code: 'no_fetch' } }],
    ['fetch throws', {}, () => Promise.reject(new TypeError('Failed to fetch')), { failure: { code: 'network' } }],
    ['fetch throws at once', {}, () => assert.fail('thrown'), { failure: { code: 'network' } }],
    ['a refusal', {}, async () => replyOf('{"error":"x"}', 503), { failure: { code: 'status', status: 503 } }],
    ['a refusal read on', { refused: 'read' }, async () => replyOf('{"error":"x"}', 409), { ok: true, status: 409, httpOk: false, data: { error: 'x' } }],
    ['not JSON', {}, async () => replyOf('{"a":'), { failure: { code: 'bad_json', status: 200 } }],
    ['past the size bound', { maxBytes: 4 }, async () => replyOf('{"a":1}'), { failure: { code: 'too_large', status: 200 } }],
    [
      'a declared size past the bound',
      { maxBytes: 4 },
      async () => replyOf('{}', 200, { 'content-length': '99' }),
      { failure: { code: 'too_large', status: 200 } },
    ],
    [
      'a body that fails to read',
      {},
      async () => ({ ok: true, status: 200, headers: { get: () => null }, text: () => Promise.reject(new Error('reset')) }),
      { failure: { code: 'network', status: 200 } },
    ],
    ['a body that cannot be sent', { json: { big: 10n } }, async () => replyOf('{}'), { failure: { code: 'network' } }],
  ];
  for (const [what, options, fetch, outcome, status] of cases) {
    const timers = manualTimers();
    const given = status === undefined ? fetch : async () => replyOf('', status);
    const answer = await serviceRequest({ url: URL_OK, fetch: given, ...timers, ...options });
    if (outcome.failure) assert.deepEqual(answer, { ok: false, failure: outcome.failure }, what);
    else {
      assert.deepEqual({ ok: answer.ok, status: answer.status, httpOk: answer.httpOk }, { ok: true, status: outcome.status, httpOk: outcome.httpOk }, what);
      if ('data' in outcome) assert.deepEqual(answer.data, outcome.data, what);
      if ('text' in outcome) assert.equal(answer.text, outcome.text, what);
    }
    assert.ok(Object.isFrozen(answer), what);
    assert.equal(timers.pending.size, 0, `${what}: the time bound is let go`);
  }
});

test('what is sent: the method, the JSON body and its type, the caller’s fields, and a signal', async () => {
  const sent = [];
  const fetch = async (url, init) => {
    sent.push([url, init]);
    return replyOf('{}');
  };
  await serviceRequest({ url: URL_OK, method: 'POST', json: { a: 1 }, cache: 'no-store', keepalive: true, fetch, ...manualTimers() });
  await serviceRequest({ url: URL_OK, method: 'POST', body: 'x', headers: { 'Content-Type': 'text/plain' }, credentials: 'omit', fetch, ...manualTimers() });
  const [[url, { signal, ...json }], [, { signal: second, ...plain }]] = sent;
  assert.equal(url, URL_OK);
  assert.deepEqual(json, { method: 'POST', keepalive: true, cache: 'no-store', headers: { 'Content-Type': 'application/json' }, body: '{"a":1}' });
  assert.deepEqual(plain, { method: 'POST', keepalive: false, credentials: 'omit', headers: { 'Content-Type': 'text/plain' }, body: 'x' });
  assert.ok(signal instanceof AbortSignal && second instanceof AbortSignal);
});

// A fetch that never answers until its signal aborts it.
function hangingFetch() {
  const seen = [];
  const fetch = (url, init) => {
    seen.push(init.signal);
    return new Promise((resolve, reject) => init.signal.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError'))));
  };
  return { fetch, seen };
}

test('the time bound and the caller’s stop each end a request that never answers, aborting its fetch', async () => {
  const timers = manualTimers();
  const late = hangingFetch();
  const timed = serviceRequest({ url: URL_OK, fetch: late.fetch, timeoutMs: 1234, ...timers });
  assert.deepEqual(
    [...timers.pending.values()].map(({ ms }) => ms),
    [1234],
  );
  timers.fire();
  assert.deepEqual(await timed, { ok: false, failure: { code: 'network' } });
  assert.equal(late.seen[0].aborted, true);

  const stopper = new AbortController();
  const held = hangingFetch();
  const stoppedTimers = manualTimers();
  const stopped = serviceRequest({ url: URL_OK, fetch: held.fetch, signal: stopper.signal, ...stoppedTimers });
  stopper.abort();
  assert.deepEqual(await stopped, { ok: false, failure: { code: 'network' } });
  assert.equal(held.seen[0].aborted, true);
  assert.equal(stoppedTimers.pending.size, 0);

  // Stopped before it began: nothing is sent.
  const early = hangingFetch();
  assert.deepEqual(await serviceRequest({ url: URL_OK, fetch: early.fetch, signal: AbortSignal.abort(), ...manualTimers() }), {
    ok: false,
    failure: { code: 'network' },
  });
  assert.equal(early.seen.length, 0);
});
