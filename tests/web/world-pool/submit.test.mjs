// Sending a fish to the pool, against the fake service with real fetch.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { POOL_SUBMIT_TIMEOUT_MS, submitPoolFish } from '../../../web/world-pool.js';
import { startFakeService } from '../../support/fake-service.mjs';
import { fakeTimers } from '../../support/fake-timers.mjs';
import { memoryStorage } from '../../support/memory-storage.mjs';

const PICTURE = 'data:image/png;base64,cG9vbA==';
let service;

before(async () => {
  service = await startFakeService();
});
after(() => service.close());

const send = (extra = {}) =>
  submitPoolFish({
    png: 'data:image/png;base64,ZHJhd24=',
    name: 'Nemo',
    author: 'Marevo player',
    storage: memoryStorage(),
    settings: { serviceOrigin: service.origin },
    render: async () => PICTURE,
    ...extra,
  });

test('the submission carries the player, the names and the picture as JSON', async () => {
  service.route('POST /api/pool/submit', () => ({ json: { ok: true, id: 'pool-1' } }));
  const storage = memoryStorage();
  const rendered = [];
  const answer = await send({ storage, render: async (png) => (rendered.push(png), PICTURE) });
  assert.deepEqual(answer, { id: 'pool-1' });
  assert.deepEqual(rendered, ['data:image/png;base64,ZHJhd24=']);
  const request = service.to('/api/pool/submit').at(-1);
  assert.equal(request.headers['content-type'], 'application/json');
  assert.deepEqual(Object.keys(request.body).sort(), ['author', 'imageDataUrl', 'name', 'playerId']);
  assert.match(request.body.playerId, /^p_[0-9a-z]+_[0-9a-z]{8}$/);
  assert.deepEqual([request.body.name, request.body.author, request.body.imageDataUrl], ['Nemo', 'Marevo player', PICTURE]);
  await send({ storage });
  assert.equal(service.to('/api/pool/submit').at(-1).body.playerId, request.body.playerId, 'the player keeps one id');
});

test('only an answer with ok true and a usable id is a success', async () => {
  const cases = [
    // what, answer, pool id or null for a failure
    ['an id', { json: { ok: true, id: 'abc' } }, 'abc'],
    ['an id with spaces around it', { json: { ok: true, id: '  abc  ' } }, 'abc'],
    ['an id of 128 characters', { json: { ok: true, id: 'x'.repeat(128) } }, 'x'.repeat(128)],
    ['a safe integer', { json: { ok: true, id: 42 } }, '42'],
    ['the id of the fish', { json: { ok: true, fish: { id: 'f-7' } } }, 'f-7'],
    ['fishId', { json: { ok: true, fishId: 'g-8' } }, 'g-8'],
    ['a bad id before a good one', { json: { ok: true, id: '', fishId: 'g-9' } }, 'g-9'],
    ['no id', { json: { ok: true } }, null],
    ['an empty id', { json: { ok: true, id: '' } }, null],
    ['a blank id', { json: { ok: true, id: '   ' } }, null],
    ['an id of 129 characters', { json: { ok: true, id: 'x'.repeat(129) } }, null],
    ['a fraction', { json: { ok: true, id: 1.5 } }, null],
    ['an unsafe integer', { json: { ok: true, id: 2 ** 53 } }, null],
    ['an object', { json: { ok: true, id: { id: 'a' } } }, null],
    ['ok false', { json: { ok: false, id: 'a' } }, null],
    ['ok as text', { json: { ok: 'true', id: 'a' } }, null],
    ['a server error', { status: 500, json: { ok: true, id: 'a' } }, null],
    ['a body that is no JSON', { text: '<html>ok</html>' }, null],
    ['JSON null', { json: null }, null],
  ];
  for (const [what, answer, id] of cases) {
    service.route('POST /api/pool/submit', () => answer);
    if (id === null) await assert.rejects(send(), what);
    else assert.deepEqual(await send(), { id }, what);
  }
});

test('without a service origin, or with a picture that fails, nothing is sent', async () => {
  const seen = service.requests.length;
  for (const serviceOrigin of ['', 'ftp://127.0.0.1', `${service.origin}/api`, 'not a url']) {
    await assert.rejects(send({ settings: { serviceOrigin } }), /no_service/, serviceOrigin);
  }
  await assert.rejects(send({ render: async () => Promise.reject(new Error('image')) }), /image/);
  await assert.rejects(send({ fetch: null }), /no_fetch/);
  assert.equal(service.requests.length, seen);
});

test('a submission the service never answers fails after 20 s', { timeout: 20000 }, async () => {
  service.route('POST /api/pool/submit', () => ({ hold: true }));
  const timers = fakeTimers();
  const seen = service.requests.length;
  const sent = send(timers);
  await service.waitFor((r) => r.path === '/api/pool/submit' && service.requests.indexOf(r) >= seen);
  timers.advance(POOL_SUBMIT_TIMEOUT_MS - 1);
  let settled = false;
  sent.then(
    () => (settled = true),
    () => (settled = true),
  );
  await new Promise((resolve) => setImmediate(resolve));
  assert.equal(settled, false, 'still waiting before its time');
  timers.advance(1);
  await assert.rejects(sent, /network/);
  service.release('/api/pool/submit', { json: { ok: true, id: 'late' } }, { all: true });
});
