// The maker's web service as the tests play it: a real HTTP server on
// 127.0.0.1 with an ephemeral port. It answers CORS preflights, notes every
// request (method, path, query, headers, parsed JSON body) and answers each
// route by the rule the test set:
//   service.route('POST /api/raid/heartbeat', (request) => ({ json: { ok: true } }))
// A rule answers {status = 200, json} or {status, text} (a body that is not
// JSON), or {hold: true} to never answer until release(); a route without a
// rule answers 404. `waitFor(match)` resolves with the first noted request
// that `match` accepts, now or later.
import { createServer } from 'node:http';

const CORS = Object.freeze({
  'Access-Control-Allow-Origin': '*',
  'Access-Control-Allow-Methods': 'GET, POST, OPTIONS',
  'Access-Control-Allow-Headers': 'Content-Type',
  'Access-Control-Max-Age': '600',
});

// Request bodies past this size are refused, so a runaway page cannot fill
// the test's memory.
const MAX_BODY = 4 * 1024 * 1024;

export async function startFakeService() {
  const requests = [];
  const routes = new Map();
  const waiters = [];
  const held = [];

  const note = (entry) => {
    requests.push(entry);
    for (const waiter of waiters.slice()) {
      if (!waiter.match(entry)) continue;
      waiters.splice(waiters.indexOf(waiter), 1);
      waiter.resolve(entry);
    }
  };

  const reply = (response, answer) => {
    const status = answer?.status ?? 200;
    if (answer && 'text' in answer) {
      response.writeHead(status, { ...CORS, 'Content-Type': 'text/plain' });
      response.end(String(answer.text));
      return;
    }
    response.writeHead(status, { ...CORS, 'Content-Type': 'application/json' });
    response.end(JSON.stringify(answer?.json ?? null));
  };

  const server = createServer((request, response) => {
    if (request.method === 'OPTIONS') {
      response.writeHead(204, CORS);
      response.end();
      return;
    }
    const chunks = [];
    let size = 0;
    request.on('data', (chunk) => {
      size += chunk.length;
      if (size > MAX_BODY) request.destroy();
      else chunks.push(chunk);
    });
    request.on('end', () => {
      const url = new URL(request.url, 'http://127.0.0.1');
      const text = Buffer.concat(chunks).toString('utf8');
      let body = null;
      try {
        body = text === '' ? null : JSON.parse(text);
      } catch {
        body = text;
      }
      const entry = Object.freeze({
        method: request.method,
        path: url.pathname,
        query: Object.fromEntries(url.searchParams),
        headers: request.headers,
        body,
        at: Date.now(),
      });
      note(entry);
      const rule = routes.get(`${request.method} ${url.pathname}`);
      if (!rule) {
        reply(response, { status: 404, json: { ok: false, error: 'not_found' } });
        return;
      }
      const answer = rule(entry);
      if (answer?.hold) held.push({ entry, response });
      else reply(response, answer);
    });
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));

  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    requests,
    // The requests to one path, in order.
    to: (path) => requests.filter((r) => r.path === path),
    route(key, rule) {
      routes.set(key, rule);
    },
    waitFor(match, timeoutMs = 120000) {
      const found = requests.find(match);
      if (found) return Promise.resolve(found);
      return new Promise((resolve, reject) => {
        const waiter = { match, resolve };
        waiters.push(waiter);
        setTimeout(() => {
          const at = waiters.indexOf(waiter);
          if (at < 0) return;
          waiters.splice(at, 1);
          reject(new Error(`no such request; seen: ${requests.map((r) => `${r.method} ${r.path}`).join(', ')}`));
        }, timeoutMs).unref();
      });
    },
    // Answers the oldest held request to `path` (all of them when `all`).
    release(path, answer, { all = false } = {}) {
      for (let at = 0; at < held.length;) {
        if (held[at].entry.path !== path) {
          at += 1;
          continue;
        }
        const [{ response }] = held.splice(at, 1);
        reply(response, answer);
        if (!all) break;
      }
    },
    heldCount: (path) => held.filter((h) => h.entry.path === path).length,
    close() {
      for (const { response } of held.splice(0)) response.destroy();
      server.closeAllConnections?.();
      return new Promise((done) => server.close(done));
    },
  };
}
