// The maker's cloud service as the tests play it: a real HTTPS server on
// 127.0.0.1 with an ephemeral port and a certificate of the test's own CA
// (test-ca.mjs), over the core shared by the fakes (fake-server-core.mjs).
// It keeps every request's head as it arrived (method,
// target, header lines in order with their spelling) and its body, counts
// the connections made to it, and answers each "METHOD target" by the rule
// the test set:
//   cloud.route('GET /v2/state', { status: 200, json: { ok: true } })
// A rule answers {status = 200, headers, json} or {status, headers, text}
// or {status, headers, bytes: n} (n filler bytes) or {status, headers, raw}
// (a Buffer as it is), or {hold: true} to send
// nothing until release(), or {drop: true} to end the connection without an
// answer, as a service that cannot be reached; a target without a rule goes to `handle`
// (when given: a function of the kept request and its body Buffer that
// answers a rule's answer, or undefined), else answers 404.
import { createServer } from 'node:https';
import { readFileSync } from 'node:fs';
import { createFakeServerCore, headerLines, readBoundedBody } from './fake-server-core.mjs';

// Request bodies past this size end the connection.
const MAX_BODY = 8 * 1024 * 1024;

function reply(response, answer) {
  const status = answer?.status ?? 200;
  const headers = { ...(answer?.headers ?? {}) };
  let body;
  if (answer && 'text' in answer) body = Buffer.from(String(answer.text));
  else if (answer && 'bytes' in answer) body = Buffer.alloc(answer.bytes, 0x78);
  else if (answer && 'raw' in answer) body = Buffer.from(answer.raw);
  else body = Buffer.from(JSON.stringify(answer?.json ?? null));
  headers['Content-Length'] = String(body.length);
  response.writeHead(status, headers);
  response.end(body);
}

export async function startFakeCloud({ certFile, keyFile }, { handle } = {}) {
  const core = createFakeServerCore();
  let connections = 0;

  const server = createServer({ cert: readFileSync(certFile), key: readFileSync(keyFile) }, (request, response) => {
    response.on('error', () => {});
    readBoundedBody(request, MAX_BODY, (body) => {
      const kept = {
        method: request.method,
        target: request.url,
        httpVersion: request.httpVersion,
        headers: headerLines(request),
        bodyBase64: body.toString('base64'),
      };
      core.note(kept);
      const answer = core.ruleFor(`${request.method} ${request.url}`) ?? handle?.(kept, body) ?? { status: 404, json: { error: 'not_found' } };
      if (answer.drop) request.socket.destroy();
      else if (!answer.hold) reply(response, answer);
      else core.hold(kept, () => reply(response, answer.then ?? { status: 200, json: null }));
    });
  });
  server.on('connection', (socket) => {
    connections += 1;
    socket.on('error', () => {});
  });
  server.on('tlsClientError', () => {});
  const port = await core.listen(server);

  return {
    port,
    requests: core.requests,
    route(key, answer) {
      core.route(key, answer);
    },
    connections: () => connections,
    release() {
      core.release(() => true, undefined, { all: true });
    },
    close() {
      return core.close(server);
    },
  };
}
