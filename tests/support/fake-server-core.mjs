// What every fake server of the tests shares (fake-cloud.mjs,
// fake-service.mjs, fake-update-feed.mjs): the log of the requests it
// kept, the test's rules keyed "METHOD path", the answers it holds until
// the test releases them, a bounded body reader, and listening on
// 127.0.0.1 only. Each fake keeps its own request record and its own way
// of writing an answer.
//   const core = createFakeServerCore();
//   core.route('GET /v2/state', rule); core.ruleFor('GET /v2/state')
//   core.note(entry); await core.waitFor((r) => r.path === '/v2/state')
//   core.hold(entry, (answer) => send(answer), () => drop());
//   core.release((entry) => entry.path === '/x', answer, { all: false })

export function createFakeServerCore() {
  const requests = [];
  const routes = new Map();
  const held = [];
  const waiters = [];

  return {
    requests,
    // Sets the rule of `key`; no rule drops it.
    route(key, rule) {
      if (rule === undefined) routes.delete(key);
      else routes.set(key, rule);
    },
    ruleFor: (key) => routes.get(key),
    // Forgets the rules and the log.
    clear() {
      routes.clear();
      requests.splice(0);
    },
    // Keeps one request and hands it to whoever waits for one like it.
    note(entry) {
      requests.push(entry);
      for (const waiter of waiters.slice()) {
        if (!waiter.match(entry)) continue;
        waiters.splice(waiters.indexOf(waiter), 1);
        waiter.resolve(entry);
      }
    },
    // The first kept request `match` accepts, now or later; `describe`
    // names a request in the error of one that never came.
    waitFor(match, timeoutMs, describe) {
      const found = requests.find(match);
      if (found) return Promise.resolve(found);
      return new Promise((resolve, reject) => {
        const waiter = { match, resolve };
        waiters.push(waiter);
        setTimeout(() => {
          const at = waiters.indexOf(waiter);
          if (at < 0) return;
          waiters.splice(at, 1);
          reject(new Error(`no such request; seen: ${requests.map(describe).join(', ')}`));
        }, timeoutMs).unref();
      });
    },
    // An answer held back: `send(answer)` writes it, `drop()` ends it
    // unanswered when the server closes.
    hold(entry, send, drop) {
      held.push({ entry, send, drop });
    },
    // Answers the oldest held request `match` accepts with `answer` (each
    // fake's own default when undefined), or all of them.
    release(match, answer, { all = false } = {}) {
      for (let at = 0; at < held.length;) {
        if (!match(held[at].entry)) {
          at += 1;
          continue;
        }
        const [{ send }] = held.splice(at, 1);
        send(answer);
        if (!all) break;
      }
    },
    heldCount: (match) => held.filter((h) => match(h.entry)).length,
    async listen(server) {
      await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
      return server.address().port;
    },
    close(server) {
      for (const { drop } of held.splice(0)) drop?.();
      server.closeAllConnections?.();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}

// Collects a request's body and calls `done(buffer)` at its end; a body
// past `maxBody` bytes ends the connection instead.
export function readBoundedBody(request, maxBody, done) {
  const chunks = [];
  let size = 0;
  request.on('data', (chunk) => {
    size += chunk.length;
    if (size > maxBody) request.destroy();
    else chunks.push(chunk);
  });
  request.on('end', () => done(Buffer.concat(chunks)));
}

// A request's header lines as they arrived, in order, with their spelling.
export function headerLines(request) {
  const lines = [];
  for (let i = 0; i < request.rawHeaders.length; i += 2) lines.push([request.rawHeaders[i], request.rawHeaders[i + 1]]);
  return lines;
}
