// Quitting from a page while other calls are still in flight: every call is
// answered, and the program ends with status 0.
import assert from 'node:assert/strict';
import { request } from 'node:http';
import { after, before, describe, test } from 'node:test';
import { call, launchBrowser, openBridgePage, startHost } from '../support/harness.mjs';

const ROUNDS = 10;
const IN_FLIGHT = 12;
// Only a program that never ends waits this long: a guard against a hang,
// not a measure of how fast it quits (bench/ times that).
const HANG_GUARD_MS = 60000;
const QUITTING = 'the application is quitting';

// One call as the page's transport makes it, on a connection of its own so
// that each call reaches the server by itself. Answers the reply, or
// { gone } once the server no longer takes connections.
function invoke(host, cmd, args) {
  return new Promise((resolveCall) => {
    const body = JSON.stringify({ cmd, args });
    const req = request(
      `${host.origin}/__native/invoke`,
      {
        method: 'POST',
        agent: false,
        headers: { 'Content-Type': 'application/json', Origin: host.origin, 'X-Marevo-Window': host.token('main') },
      },
      (res) => {
        let text = '';
        res.setEncoding('utf8');
        res.on('data', (chunk) => (text += chunk));
        res.on('end', () => resolveCall({ status: res.statusCode, ...JSON.parse(text) }));
        res.on('error', (error) => resolveCall({ gone: error.code ?? String(error) }));
      },
    );
    req.on('error', (error) => resolveCall({ gone: error.code ?? String(error) }));
    req.end(body);
  });
}

// Calls again as soon as each call is answered, until the server is gone:
// one call is always in flight. Resolves with every answer.
async function keepCalling(host, cmd, args) {
  const answers = [];
  for (;;) {
    const answer = await invoke(host, cmd, args);
    answers.push(answer);
    if (answer.gone) return answers;
  }
}

function withinLimit(promise, ms) {
  let timer;
  const late = new Promise((resolveLate) => (timer = setTimeout(() => resolveLate(null), ms)));
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

describe('quit_app with calls in flight', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  test(`the program answers every call and exits with status 0, ${ROUNDS} times`, async () => {
    // Commands that run on the UI loop and queue there behind each other,
    // one of them posting an event of its own.
    const commands = [
      ['vault_get_state', {}],
      ['get_tank_state', {}],
      ['studio_sync', { topic: 'decor', place: 'tank' }],
    ];
    for (let round = 1; round <= ROUNDS; round += 1) {
      const host = await startHost();
      try {
        const page = await openBridgePage(browser, host, 'main');
        const loops = Array.from({ length: IN_FLIGHT }, (_, i) => keepCalling(host, ...commands[i % commands.length]));
        // Every loop has been answered at least once: all twelve are going.
        await Promise.all(Array.from({ length: IN_FLIGHT }, () => invoke(host, 'get_tank_state', {})));
        const quitting = call(page, 'quit_app', {});
        const ended = await withinLimit(host.exited, HANG_GUARD_MS);
        assert.ok(ended, `round ${round}: still running ${HANG_GUARD_MS} ms after quit_app; stderr: ${host.stderr()}`);
        assert.deepEqual(ended, { code: 0, signal: null }, `round ${round}; stderr: ${host.stderr()}`);
        // The quit itself was answered before the server went.
        assert.deepEqual(await quitting, { ok: true, value: null }, `round ${round}`);
        const answers = (await Promise.all(loops)).flat();
        for (const answer of answers) {
          if (answer.gone) continue;
          assert.equal(answer.status, 200, `round ${round}: ${JSON.stringify(answer)}`);
          if (!answer.ok) assert.equal(answer.error, QUITTING, `round ${round}: ${JSON.stringify(answer)}`);
        }
        await page.close();
      } finally {
        await host.stop();
      }
    }
  });
});
