// The page's side of the host bridge: what a page does without a host or
// when a call fails, and a start that hears every event sent after it
// begins to listen.
import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';
import { guarded, hasHost, invoke, listenThenAsk } from '../../../web/lib/host.js';
import { installFakeHost } from '../../support/fake-host.mjs';

// The fake host the browser tests install, put in place of `native` here.
function fakeHost(rules = {}) {
  const page = {};
  globalThis.window = page;
  try {
    installFakeHost({ rules });
  } finally {
    delete globalThis.window;
  }
  globalThis.native = page.native;
  return page.fakeHost;
}

const failures = () => {
  const seen = [];
  const fail = (error) => seen.push(error instanceof Error ? error.message : String(error));
  return { seen, fail };
};

afterEach(() => {
  delete globalThis.native;
});

describe('without a host or with a failing one', () => {
  test('no bridge, or one without invoke, is no host: every command rejects', async () => {
    for (const bridge of [undefined, null, {}, { invoke: 'not a function', listen() {} }]) {
      globalThis.native = bridge;
      assert.equal(hasHost(), false, String(bridge));
      await assert.rejects(invoke('get_tank_state'), { message: 'host unavailable: get_tank_state' });
    }
    fakeHost();
    assert.equal(hasHost(), true);
  });

  test('a command that is refused, or throws, rejects; one that answers resolves', async () => {
    const host = fakeHost({ get_language: { value: ['en', false] }, set_tank_tier: { error: 'busy' } });
    assert.deepEqual(await invoke('get_language'), ['en', false]);
    await assert.rejects(invoke('set_tank_tier', { tier: 'large' }), (error) => error === 'busy');
    await assert.rejects(invoke('no_such_command'), (error) => error === 'command no_such_command not found');
    assert.deepEqual(host.calls, [
      { name: 'get_language', args: {} },
      { name: 'set_tank_tier', args: { tier: 'large' } },
      { name: 'no_such_command', args: {} },
    ]);
    globalThis.native = {
      invoke() {
        throw new Error('bridge gone');
      },
    };
    await assert.rejects(invoke('get_language'), { message: 'bridge gone' });
  });

  test('a guarded step never rejects: a throw or a rejection goes to fail', async () => {
    const cases = [
      ['a value', () => 7, 7, []],
      ['a promise', () => Promise.resolve(8), 8, []],
      [
        'a throw',
        () => {
          throw new Error('thrown');
        },
        undefined,
        ['thrown'],
      ],
      ['a rejection', () => Promise.reject(new Error('rejected')), undefined, ['rejected']],
      ['no host', () => invoke('get_language'), undefined, ['host unavailable: get_language']],
    ];
    for (const [name, work, result, failed] of cases) {
      const { seen, fail } = failures();
      assert.equal(await guarded(fail, work), result, name);
      assert.deepEqual(seen, failed, name);
    }
    const { fail } = failures();
    assert.equal(await guarded(fail, (a, b) => a + b, 2, 3), 5);
  });
});

describe('listening, then asking', () => {
  test('every listener is registered before the ask; a failed listen is shown and the rest still listen', async () => {
    const host = fakeHost({ get_tank_state: { value: { revision: 3 } } });
    // Like the real bridge, a listen takes effect a turn later.
    const listen = globalThis.native.listen;
    const later = () => new Promise((resolve) => setImmediate(resolve));
    globalThis.native = {
      ...globalThis.native,
      listen: (event, handler) => later().then(() => (event === 'refused' ? Promise.reject(new Error('no such event')) : listen(event, handler))),
    };
    const { seen, fail } = failures();
    let listeningAtAsk = null;
    const answer = await listenThenAsk(
      { 'tank-state-changed'() {}, refused() {}, 'language-changed'() {} },
      () => {
        listeningAtAsk = host.listening();
        return invoke('get_tank_state');
      },
      fail,
    );
    assert.deepEqual(answer, { revision: 3 });
    assert.deepEqual(listeningAtAsk, ['tank-state-changed', 'language-changed']);
    assert.deepEqual(seen, ['no such event']);
    assert.deepEqual(
      host.calls.map((c) => c.args.event ?? c.name),
      ['tank-state-changed', 'language-changed', 'get_tank_state'],
    );
  });

  test('an event sent between the listen and the answer is heard, then the answer lands', async () => {
    const host = fakeHost({ get_tank_state: { hold: true } });
    const order = [];
    const { seen, fail } = failures();
    const started = listenThenAsk(
      {
        'tank-state-changed': (payload) => order.push(['event', payload]),
        'wallpaper-error'() {
          throw new Error('handler broke');
        },
      },
      () => invoke('get_tank_state').then((state) => order.push(['answer', state])),
      fail,
    );
    while (host.heldCount('get_tank_state') === 0) await new Promise((resolve) => setImmediate(resolve));
    host.emit('tank-state-changed', { revision: 5 });
    host.emit('wallpaper-error', 'ignored');
    host.release('get_tank_state', { value: { revision: 4 } });
    await started;
    assert.deepEqual(order, [
      ['event', { revision: 5 }],
      ['answer', { revision: 4 }],
    ]);
    assert.deepEqual(seen, ['handler broke']);
  });

  test('a failing ask goes to fail and the start still settles', async () => {
    fakeHost({});
    const { seen, fail } = failures();
    assert.equal(await listenThenAsk({ 'language-changed'() {} }, () => invoke('get_language'), fail), undefined);
    assert.deepEqual(seen, ['command get_language not found']);
  });
});
