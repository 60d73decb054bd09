// The maker's web service as the tests play it: a real HTTP server on
// 127.0.0.1 with an ephemeral port, over the core shared by the fakes
// (fake-server-core.mjs). It answers CORS preflights, notes every
// request (method, path, query, headers, parsed JSON body) and answers each
// route by the rule the test set:
//   service.route('POST /api/raid/heartbeat', (request) => ({ json: { ok: true } }))
// A rule answers {status = 200, json} or {status, text} (a body that is not
// JSON), or {hold: true} to never answer until release(); a route without a
// rule answers 404. `waitFor(match)` resolves with the first noted request
// that `match` accepts, now or later.
import { createServer } from 'node:http';
import { createFakeServerCore, readBoundedBody } from './fake-server-core.mjs';

const CORS = Object.freeze({
  'Access-Control-Allow-Origin': '*',
  'Access-Control-Allow-Methods': 'GET, POST, OPTIONS',
  'Access-Control-Allow-Headers': 'Content-Type',
  'Access-Control-Max-Age': '600',
});

// Request bodies past this size are refused, so a runaway page cannot fill
// the test's memory.
const MAX_BODY = 4 * 1024 * 1024;

function reply(response, answer) {
  const status = answer?.status ?? 200;
  if (answer && 'text' in answer) {
    response.writeHead(status, { ...CORS, 'Content-Type': 'text/plain' });
    response.end(String(answer.text));
    return;
  }
  response.writeHead(status, { ...CORS, 'Content-Type': 'application/json' });
  response.end(JSON.stringify(answer?.json ?? null));
}

function parsedBody(text) {
  try {
    return text === '' ? null : JSON.parse(text);
  } catch {
    return text;
  }
}

export async function startFakeService() {
  const core = createFakeServerCore();

  const server = createServer((request, response) => {
    if (request.method === 'OPTIONS') {
      response.writeHead(204, CORS);
      response.end();
      return;
    }
    readBoundedBody(request, MAX_BODY, (bytes) => {
      const url = new URL(request.url, 'http://127.0.0.1');
      const entry = Object.freeze({
        method: request.method,
        path: url.pathname,
        query: Object.fromEntries(url.searchParams),
        headers: request.headers,
        body: parsedBody(bytes.toString('utf8')),
        at: Date.now(),
      });
      core.note(entry);
      const rule = core.ruleFor(`${request.method} ${url.pathname}`);
      if (!rule) {
        reply(response, { status: 404, json: { ok: false, error: 'not_found' } });
        return;
      }
      const answer = rule(entry);
      if (!answer?.hold) reply(response, answer);
      else
        core.hold(
          entry,
          (released) => reply(response, released),
          () => response.destroy(),
        );
    });
  });
  const port = await core.listen(server);
  const onPath = (path) => (entry) => entry.path === path;

  return {
    origin: `http://127.0.0.1:${port}`,
    requests: core.requests,
    // The requests to one path, in order.
    to: (path) => core.requests.filter(onPath(path)),
    route(key, rule) {
      core.route(key, rule);
    },
    waitFor(match, timeoutMs = 120000) {
      return core.waitFor(match, timeoutMs, (r) => `${r.method} ${r.path}`);
    },
    // Answers the oldest held request to `path` (all of them when `all`).
    release(path, answer, { all = false } = {}) {
      core.release(onPath(path), answer, { all });
    },
    heldCount: (path) => core.heldCount(onPath(path)),
    close() {
      return core.close(server);
    },
  };
}
