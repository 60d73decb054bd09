/*
 * Builds the script that gives a page its `native` object, by filling two markers in a JavaScript
 * template with the settings and the backend's transport. In the page, invoke wraps a command and
 * its arguments, binary ones as base64, and hands them to transport.send. Events come back through
 * dispatch, which calls the handlers that listen registered. The first listen for a name asks the
 * host to start, and events stay in `early` until the host has answered; removing the last handler
 * tells the host to stop. A second run on the same page returns at once.
 */
#include "shell/bridge_script.hpp"

#include "base/json.hpp"

namespace shell {
namespace {

// send(message) resolves with the host's value or rejects with its error
// string; onEvent(dispatch) wires host events to dispatch(name, payload).
constexpr const char* kBridge = R"JS((() => {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, 'native')) return;
  const transport = (__TRANSPORT__)();
  const handlers = new Map();
  // Events the host sent for a name this page has not listened to yet (a
  // reloaded page: the page before had) wait for the host to answer the
  // page's first listen, then come in order; past the cap the oldest go.
  const early = [];
  const kMaxEarlyEvents = 256;
  const answered = new Set();
  let nextId = 1;

  function toBase64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  function invoke(cmd, args) {
    if (typeof cmd !== 'string') return Promise.reject('command name must be a string');
    let message;
    if (args instanceof ArrayBuffer) {
      message = { cmd, bytes: toBase64(new Uint8Array(args)) };
    } else if (ArrayBuffer.isView(args)) {
      message = { cmd, bytes: toBase64(new Uint8Array(args.buffer, args.byteOffset, args.byteLength)) };
    } else {
      message = { cmd, args: args === undefined ? {} : args };
    }
    try {
      return transport.send(message);
    } catch (error) {
      return Promise.reject(String(error));
    }
  }

  function dispatch(event, payload) {
    const set = handlers.get(event);
    if (!set || !answered.has(event)) {
      early.push([event, payload]);
      if (early.length > kMaxEarlyEvents) early.shift();
      return;
    }
    for (const handler of [...set.values()]) {
      try {
        handler({ event, payload });
      } catch (error) {
        console.error(error);
      }
    }
  }

  async function listen(event, handler) {
    if (typeof event !== 'string') throw new TypeError('event name must be a string');
    if (typeof handler !== 'function') throw new TypeError('handler must be a function');
    let set = handlers.get(event);
    const first = !set;
    if (first) {
      set = new Map();
      handlers.set(event, set);
    }
    const id = nextId++;
    set.set(id, handler);
    if (first) {
      try {
        await invoke('plugin:event|listen', { event });
      } catch (error) {
        set.delete(id);
        if (set.size === 0) handlers.delete(event);
        throw error;
      }
      answered.add(event);
      const waiting = early.filter(([name]) => name === event);
      early.splice(0, early.length, ...early.filter(([name]) => name !== event));
      for (const [, payload] of waiting) dispatch(event, payload);
    }
    return () => {
      const current = handlers.get(event);
      if (!current || !current.delete(id)) return;
      if (current.size === 0) {
        handlers.delete(event);
        answered.delete(event);
        invoke('plugin:event|unlisten', { event }).catch(() => {});
      }
    };
  }

  function startDragging() {
    return invoke('plugin:window|start_dragging', {});
  }

  transport.onEvent(dispatch);
  Object.defineProperty(window, 'native', {
    value: Object.freeze({ invoke, listen, startDragging, settings: Object.freeze(__SETTINGS__) }),
    enumerable: true,
  });
})();
)JS";

// A JSON object is a JS expression. Plain ASCII, with '<' escaped too, so
// no value can end the literal, a line or an enclosing script element.
std::string settings_literal(const std::vector<PageSetting>& settings) {
  // Settings are keyed by name, so when a name occurs twice the later value wins.
  base::Json object = base::Json::object();
  for (const PageSetting& s : settings) object[s.name] = s.value;
  std::string literal;
  for (char c : object.dump(-1, ' ', true, base::Json::error_handler_t::replace)) {
    if (c == '<')
      literal += "\\u003c";
    else
      literal += c;
  }
  return literal;
}

// Replaces the first occurrence only. The marker must be present: without it find returns npos and
// replace throws std::out_of_range.
void fill(std::string& script, const std::string& marker, const std::string& text) {
  script.replace(script.find(marker), marker.size(), text);
}

}  // namespace

std::string make_bridge_script(const std::string& transport, const std::vector<PageSetting>& settings) {
  std::string script = kBridge;
  // The later marker first: what fills it cannot be taken for the earlier.
  fill(script, "__SETTINGS__", settings_literal(settings));
  // The template calls what is put here, as in (__TRANSPORT__)(), so it must be an expression,
  // such as an arrow function, without a closing semicolon. A setting whose value contains
  // "__TRANSPORT__" does no harm, since the real marker stands earlier in the script and is found
  // first.
  fill(script, "__TRANSPORT__", transport);
  return script;
}

}  // namespace shell
