// A stand-in for the host's `native`, installed into a page before its
// scripts run (page.addInitScript(installFakeHost, {rules, storage,
// settings})): it records every call, answers by the rules (`{value}`,
// `{error}` or `{hold: true}` to answer later with release()), counts native
// drags, lets the test emit host events and, given `settings`, carries them
// as the host's settings.
export function installFakeHost({ rules, storage = {}, settings = null }) {
  for (const [key, value] of Object.entries(storage)) localStorage.setItem(key, value);
  const calls = [];
  const handlers = new Map();
  const held = [];
  const answer = (name) => {
    const rule = rules[name];
    if (!rule) return Promise.reject(`command ${name} not found`);
    if (rule.hold) return new Promise((resolveCall, rejectCall) => held.push({ name, resolveCall, rejectCall }));
    return 'error' in rule ? Promise.reject(rule.error) : Promise.resolve(structuredClone(rule.value));
  };
  window.fakeHost = {
    calls,
    rule(name, value) {
      rules[name] = value;
    },
    named: (name) => calls.filter((c) => c.name === name),
    emit(event, payload) {
      for (const handler of handlers.get(event) ?? []) handler({ event, payload });
    },
    listening: () => [...handlers.keys()],
    heldCount: (name) => held.filter((h) => h.name === name).length,
    release(name, outcome) {
      const at = held.findIndex((h) => h.name === name);
      const [call] = held.splice(at, 1);
      if ('error' in outcome) call.rejectCall(outcome.error);
      else call.resolveCall(outcome.value);
    },
  };
  Object.defineProperty(window, 'native', {
    enumerable: true,
    value: Object.freeze({
      ...(settings ? { settings: Object.freeze({ ...settings }) } : {}),
      invoke(name, args) {
        calls.push({ name, args: structuredClone(args) });
        return answer(name);
      },
      async listen(event, handler) {
        calls.push({ name: 'listen', args: { event } });
        if (!handlers.has(event)) handlers.set(event, []);
        handlers.get(event).push(handler);
        return () => {};
      },
      startDragging() {
        calls.push({ name: 'startDragging', args: {} });
        return Promise.resolve();
      },
    }),
  });
}
