import assert from 'node:assert/strict';

// The host's command bridge as the cloud pages see it: `cloud_request`
// answered per "METHOD path" by a reply, or by a handler that returns one
// or throws the host's error string; other commands by name.
export function fakeBridge(routes = {}) {
  const handlers = new Map(Object.entries(routes));
  const calls = [];
  async function invoke(name, args) {
    calls.push({ name, args });
    const key = name === 'cloud_request' ? `${args.request.method} ${args.request.path}` : name;
    if (!handlers.has(key)) throw name === 'cloud_request' ? 'invalid_cloud_request' : `unknown command ${name}`;
    const handler = handlers.get(key);
    return typeof handler === 'function' ? handler(args.request ?? args) : handler;
  }
  return {
    invoke,
    calls,
    route: (key, handler) => handlers.set(key, handler),
    requests: () => calls.filter((call) => call.name === 'cloud_request').map((call) => call.args.request),
    sent: (key) => calls.filter((call) => call.name === 'cloud_request' && `${call.args.request.method} ${call.args.request.path}` === key).length,
  };
}

export const snapshot = (accountId, revision, status = 'active') => ({ payload: { v: 2, accountId, revision, status }, signature: 'c2lnbmF0dXJl' });

// A sign-in or state reply as the host shapes it.
export const signedIn = (accountId, { email = null, revision = 1, status = 'active' } = {}) => ({
  status: 200,
  data: { accountId, email, snapshot: snapshot(accountId, revision, status) },
});

// A reply the test releases when it wants.
export function held() {
  let release;
  const promise = new Promise((resolve) => {
    release = resolve;
  });
  return { handler: () => promise, release: (value) => release(value) };
}

export const rejected = (promise) =>
  promise.then(
    () => assert.fail('expected a failure'),
    (error) => error,
  );
