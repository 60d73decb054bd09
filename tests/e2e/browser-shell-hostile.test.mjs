// Hostile requests against the program's browser shell: each is refused
// clearly, costs the host little, and the next ordinary call is still
// answered at once. Also the event streams: one per window, and a bounded
// host under oversized relays.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { connect } from 'node:net';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { launchBrowser, openBridgePage, startHost } from '../support/harness.mjs';

let host;
let browser;

before(async () => {
  host = await startHost({ args: ['--dev-window=studio=dev/bridge.html'], windows: ['main', 'studio'] });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await host?.stop();
});

const GIB = 1024 ** 3;
const MIB = 1024 ** 2;

function hostHeader() {
  return new URL(host.origin).host;
}

async function invoke(label, cmd, args = {}) {
  const response = await fetch(`${host.origin}/__native/invoke`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Origin: host.origin, 'X-Marevo-Window': host.token(label) },
    body: JSON.stringify({ cmd, args }),
  });
  return response.json();
}

// The program is alive and answers an ordinary call. Where something could
// hold it, the callers check that the answer came while that still held
// (a connection open, a stream not ended), not after it let go.
async function assertAnswering(context) {
  const answer = await invoke('main', 'get_tank_state');
  assert.equal(answer.ok, true, `${context}: ${JSON.stringify(answer)}`);
}

function hostMemory() {
  const status = readFileSync(`/proc/${host.pid}/status`, 'utf8');
  const kib = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(status)[1]);
  return { rss: kib('VmRSS') * 1024, peak: kib('VmHWM') * 1024 };
}

// One request over its own connection, exactly as written: `head` is the
// request line and headers; `body` is sent after them, as a string or as
// { total, chunked } bytes of filler written only while the server reads.
// Resolves with the answer's status and text (a call's error, or the text
// of any other answer) and the body bytes written before the answer came.
function rawRequest(head, body = '') {
  return new Promise((resolve, reject) => {
    const socket = connect(Number(new URL(host.origin).port), '127.0.0.1');
    let received = Buffer.alloc(0);
    let written = 0;
    let answer = null;
    const timer = setTimeout(() => {
      socket.destroy();
      reject(new Error(`no answer to ${JSON.stringify(head.split('\r\n')[0])}`));
    }, 60000);
    const finish = () => {
      if (!answer) return;
      clearTimeout(timer);
      socket.destroy();
      resolve({ ...answer, written });
    };
    socket.on('error', () => finish());
    socket.on('close', () => (answer ? finish() : reject(new Error(`closed without an answer: ${received}`))));
    socket.on('data', (chunk) => {
      received = Buffer.concat([received, chunk]);
      const end = received.indexOf('\r\n\r\n');
      if (end < 0 || answer) return;
      const headers = received.subarray(0, end).toString('latin1');
      const length = Number(/^content-length:\s*(\d+)/im.exec(headers)?.[1] ?? 0);
      if (received.length < end + 4 + length) return;
      const text = received.subarray(end + 4, end + 4 + length).toString('utf8');
      const status = Number(headers.split(' ')[1]);
      answer = { status, text: /^content-type:\s*application\/json/im.test(headers) ? JSON.parse(text).error : text };
      finish();
    });
    socket.on('connect', async () => {
      socket.write(head);
      if (typeof body === 'string') {
        socket.write(body);
        written = Buffer.byteLength(body);
        return;
      }
      const piece = Buffer.alloc(MIB, 'a');
      while (written < body.total && !answer && !socket.destroyed) {
        const framed = body.chunked ? [Buffer.from(`${piece.length.toString(16)}\r\n`), piece, Buffer.from('\r\n')] : [piece];
        let flushed = true;
        for (const part of framed) flushed = socket.write(part) && flushed;
        written += piece.length;
        if (!flushed) await new Promise((done) => (socket.once('drain', done), socket.once('close', done)));
      }
    });
  });
}

function head({ method = 'POST', path = '/__native/invoke', hosts = [hostHeader()], token = 'main', length, chunked = false } = {}) {
  const lines = [`${method} ${path} HTTP/1.1`, ...hosts.map((name) => `Host: ${name}`), `Origin: ${host.origin}`, 'Content-Type: application/json'];
  if (token) lines.push(`X-Marevo-Window: ${host.token(token)}`);
  if (chunked) lines.push('Transfer-Encoding: chunked');
  if (length !== undefined) lines.push(`Content-Length: ${length}`);
  return `${lines.join('\r\n')}\r\n\r\n`;
}

function call(text) {
  return { head: head({ length: Buffer.byteLength(text) }), body: text };
}

// First: the peak it measures is the host's whole life so far.
describe('memory', () => {
  test('oversized relays are refused and queued events are bounded', async () => {
    assert.equal((await invoke('main', 'plugin:event|listen', { event: 'studio-sync' })).ok, true);
    const oversized = 'x'.repeat(2 * MIB);
    for (let i = 0; i < 120; i += 1) {
      const answer = await invoke('studio', 'studio_sync', { topic: 'coins', place: oversized });
      assert.deepEqual(answer, { ok: false, error: 'the payload of studio-sync is larger than 1 MiB' });
    }
    // Just under the cap, with no page reading the main window's events:
    // 250 MiB would wait for it without a cap on the queue's bytes.
    const large = 'y'.repeat(MIB - 64);
    for (let i = 0; i < 250; i += 1) {
      assert.equal((await invoke('studio', 'studio_sync', { topic: 'coins', place: large })).ok, true);
    }
    const { rss, peak } = hostMemory();
    assert.ok(rss < 200 * MIB, `the host holds ${rss} bytes`);
    assert.ok(peak < 200 * MIB, `the host peaked at ${peak} bytes`);
    await assertAnswering('after the relays');
  });
});

describe('hostile requests', () => {
  test('each is refused clearly and the next call is answered', async () => {
    const depth = 60000;
    const longName = 'n'.repeat(60 * 1000 * 1000);
    // [what, { head, body }, status, refusal, longest refusal]
    const rows = [
      [
        '1 GiB chunked, wrong Host, no token',
        { head: head({ hosts: ['evil.example'], token: null, chunked: true }), body: { total: GIB, chunked: true } },
        403,
        /^wrong host$/,
      ],
      ['1 GiB chunked with a token', { head: head({ chunked: true }), body: { total: GIB, chunked: true } }, 411, /needs a Content-Length/],
      ['1 GiB long, no token', { head: head({ token: null, length: GIB }), body: { total: GIB } }, 403, /no valid window token/],
      ['1 GiB long with a token', { head: head({ length: GIB }), body: { total: GIB } }, 413, /larger than 64 MiB/],
      ['two Host headers', { head: head({ method: 'GET', path: '/', hosts: [hostHeader(), hostHeader()], token: null }) }, 400, /more than one Host header/],
      [
        'two Host headers, the second wrong',
        { head: head({ hosts: [hostHeader(), 'evil.example'], length: 2 }), body: '{}' },
        400,
        /more than one Host header/,
      ],
      [
        'the bridge script with a wrong Host',
        { head: head({ method: 'GET', path: '/__native/bridge.js', hosts: ['evil.example'], token: null }) },
        403,
        /^wrong host$/,
      ],
      [
        'the bridge page with a wrong Host',
        { head: head({ method: 'GET', path: '/dev/bridge.html', hosts: ['evil.example'], token: null }) },
        403,
        /^wrong host$/,
      ],
      [
        'a page asked with a body',
        { head: head({ method: 'GET', path: '/index.html', token: null, length: 64 * MIB }), body: { total: 64 * MIB } },
        413,
        /only a call carries a body/,
      ],
      [
        'a remote origin',
        { head: head({ length: 2 }).replace(`Origin: ${host.origin}`, 'Origin: http://example.com'), body: '{}' },
        403,
        /not served by this application/,
      ],
      ['NUL after the message', call('{"cmd":"get_tank_state","args":{}}\u0000{"cmd":"quit_app"}'), 400, /^malformed command message: /],
      ['a byte-order mark', call('\ufeff{"cmd":"get_tank_state","args":{}}'), 400, /^malformed command message: /],
      ['a 60 MB command name', call(JSON.stringify({ cmd: longName, args: {} })), 200, /not allowed/, 1000],
      ['arguments nested 60,000 deep', call(`{"cmd":"get_tank_state","args":${'['.repeat(depth)}${']'.repeat(depth)}}`), 400, /^malformed command message: /],
    ];
    for (const [what, request, status, refusal, longest = 200] of rows) {
      const answer = await rawRequest(request.head, request.body);
      assert.equal(answer.status, status, `${what}: ${answer.text?.slice(0, 200)}`);
      assert.match(answer.text, refusal, what);
      assert.ok(answer.text.length <= longest, `${what}: a refusal of ${answer.text.length} characters`);
      // Refused on its headers: the server stopped reading, and only what
      // the sockets buffer was written.
      if (typeof request.body === 'object') assert.ok(answer.written < 48 * MIB, `${what}: ${answer.written} bytes written`);
      await assertAnswering(what);
    }
  });

  test('slow headers do not hold the server', async () => {
    const slow = [];
    let dropped = 0;
    for (let i = 0; i < 20; i += 1) {
      const socket = connect(Number(new URL(host.origin).port), '127.0.0.1');
      socket.on('error', () => {});
      socket.ended = new Promise((done) =>
        socket.on('close', () => {
          dropped += 1;
          done();
        }),
      );
      socket.write(`GET / HTTP/1.1\r\nHost: ${hostHeader()}\r\nX-Slow: `);
      slow.push(socket);
    }
    const trickle = setInterval(() => slow.forEach((socket) => socket.destroyed || socket.write('a')), 300);
    try {
      // A worker held by each would make the call wait for the headers'
      // deadline to drop them.
      for (let i = 0; i < 5; i += 1) {
        await assertAnswering(`call ${i} beside 20 slow connections`);
        assert.equal(dropped, 0, `call ${i} was answered only once slow connections were dropped`);
        await sleep(200);
      }
      // Headers have a deadline, however the bytes trickle: the server,
      // not the test, ends every slow connection.
      await Promise.all(slow.map((socket) => socket.ended));
    } finally {
      clearInterval(trickle);
      slow.forEach((socket) => socket.destroy());
    }
  });

  test('idle connections do not hold the server', async () => {
    // Connected, never a byte sent, and no token needed to open them.
    let dropped = 0;
    const idle = await Promise.all(
      Array.from(
        { length: 300 },
        () =>
          new Promise((done) => {
            const socket = connect(Number(new URL(host.origin).port), '127.0.0.1');
            socket.on('error', () => {});
            socket.once('connect', () => done(socket));
            socket.once('close', () => (dropped += 1));
          }),
      ),
    );
    try {
      // A worker held by each would make the call wait for them to time out.
      const answer = await invoke('main', 'get_tank_state');
      assert.equal(answer.ok, true);
      assert.equal(dropped, 0, 'the call was answered only once idle connections were dropped');
      await assertAnswering('beside 300 idle connections');
    } finally {
      idle.forEach((socket) => socket.destroy());
    }
  });
});

// An event stream of a window, read raw: `text()` is what arrived so far.
function openStream(label) {
  const socket = connect(Number(new URL(host.origin).port), '127.0.0.1');
  let text = '';
  socket.on('error', () => {});
  socket.on('data', (chunk) => (text += chunk.toString('utf8')));
  let ended = false;
  const closed = new Promise((done) =>
    socket.on('close', () => {
      ended = true;
      done();
    }),
  );
  socket.write(`GET /__native/events?window=${host.token(label)} HTTP/1.1\r\nHost: ${hostHeader()}\r\n\r\n`);
  return {
    text: () => text,
    closed,
    ended: () => ended,
    async until(pattern) {
      for (let waited = 0; !pattern.test(text); waited += 20) {
        if (waited > 30000) throw new Error(`the stream never showed ${pattern}: ${text}`);
        await sleep(20);
      }
    },
    close: () => socket.destroy(),
  };
}

describe('event streams', () => {
  test('a new stream of a window replaces the old one', async () => {
    const streams = [];
    for (let i = 0; i < 20; i += 1) {
      const stream = openStream('studio');
      await stream.until(/^HTTP\/1\.1 200/);
      streams.push(stream);
    }
    for (const stream of streams.slice(0, -1)) {
      await stream.until(/event: replaced/);
      await stream.closed;
    }
    await assertAnswering('beside 20 streams of one window');
    assert.equal(streams.at(-1).ended(), false, 'the newest stream stays open beside the call');
    streams.at(-1).close();
  });

  test('a reloaded page receives every event once', async () => {
    assert.equal((await invoke('main', 'plugin:event|listen', { event: 'studio-sync' })).ok, true);
    const page = await openBridgePage(browser, host, 'main');
    // The stream of the page before a reload can stay open on the host for a
    // while; one left open by hand stands for it.
    const stale = openStream('main');
    await stale.until(/^HTTP\/1\.1 200/);
    await page.reload();
    await page.waitForFunction(() => window.bridgeCheck !== undefined);
    await page.evaluate(() => window.bridgeCheck.listen('studio-sync'));
    await stale.until(/event: replaced/);
    const sent = [];
    for (let i = 0; i < 20; i += 1) {
      sent.push(['studio-sync', ['coins', `place-${i}`]]);
      assert.equal((await invoke('studio', 'studio_sync', { topic: 'coins', place: `place-${i}` })).ok, true);
    }
    // Only this test's events: the window may still have queued others.
    const received = () => page.evaluate(() => window.bridgeCheck.events.filter(([, [, place]]) => String(place).startsWith('place-')));
    await page.waitForFunction((count) => window.bridgeCheck.events.filter(([, [, place]]) => String(place).startsWith('place-')).length >= count, sent.length);
    await sleep(500);
    assert.deepEqual(await received(), sent);
    assert.doesNotMatch(stale.text(), /place-/);
    stale.close();
    await page.close();
  });

  test('an event sent to the stream of the page before a reload reaches the reloaded page', async () => {
    assert.equal((await invoke('main', 'plugin:event|listen', { event: 'studio-sync' })).ok, true);
    const page = await openBridgePage(browser, host, 'main');
    await page.evaluate(() => window.bridgeCheck.listen('studio-sync'));
    const relay = async (place) => assert.equal((await invoke('studio', 'studio_sync', { topic: 'coins', place })).ok, true);
    const received = () => page.evaluate(() => window.bridgeCheck.events.filter(([, [, place]]) => String(place).startsWith('dead-')));
    await relay('dead-0');
    await page.waitForFunction(() => window.bridgeCheck.events.some(([, [, place]]) => place === 'dead-0'));
    // The page's stream dies unnoticed as the page reloads: one left open by
    // hand stands for it, and the first event goes there, read by nobody.
    const dead = openStream('main');
    await dead.until(/^HTTP\/1\.1 200/);
    await relay('dead-1');
    await dead.until(/dead-1/);
    await page.reload();
    await page.waitForFunction(() => window.bridgeCheck !== undefined);
    await page.evaluate(() => window.bridgeCheck.listen('studio-sync'));
    await dead.until(/event: replaced/);
    for (let i = 2; i < 5; i += 1) await relay(`dead-${i}`);
    await page.waitForFunction(() => window.bridgeCheck.events.some(([, [, place]]) => place === 'dead-4'));
    // Every event the reloaded page was not shown before, each once.
    assert.deepEqual(
      (await received()).map(([, [, place]]) => place),
      ['dead-1', 'dead-2', 'dead-3', 'dead-4'],
    );
    dead.close();
    await page.close();
  });
});
