// A very small document for testing page modules in node: elements with
// children, text, attributes, class lists, a style, listeners, a fixed box
// and lookups by id and by simple selectors. Setting innerHTML throws, so a test proves that a module never parses markup.

class FakeElement {
  constructor(doc, tagName) {
    this.ownerDocument = doc;
    this.tagName = tagName.toUpperCase();
    this.children = [];
    this.parentNode = null;
    this.attributes = new Map();
    this.listeners = new Map();
    this.dataset = {};
    this.className = '';
    this.hidden = false;
    this.disabled = false;
    this.value = '';
    this.ownText = '';
    const props = new Map();
    this.style = {
      setProperty: (name, value) => props.set(name, value),
      getPropertyValue: (name) => props.get(name) ?? '',
    };
    this.box = { left: 0, top: 0, width: 0, height: 0 };
    this.captured = null;
  }

  get textContent() {
    return this.ownText + this.children.map((child) => child.textContent).join('');
  }

  set textContent(value) {
    for (const child of this.children) child.parentNode = null;
    this.children = [];
    this.ownText = String(value);
  }

  set innerHTML(_value) {
    throw new Error('innerHTML is not to be used');
  }

  // A text given among the nodes becomes a text node, as in a browser.
  append(...nodes) {
    for (const given of nodes) {
      const node = typeof given === 'string' ? textNode(this.ownerDocument, given) : given;
      node.remove();
      node.parentNode = this;
      this.children.push(node);
    }
  }

  replaceChildren(...nodes) {
    this.textContent = '';
    this.append(...nodes);
  }

  remove() {
    if (!this.parentNode) return;
    const list = this.parentNode.children;
    list.splice(list.indexOf(this), 1);
    this.parentNode = null;
  }

  setAttribute(name, value) {
    this.attributes.set(name, String(value));
  }

  getAttribute(name) {
    return this.attributes.has(name) ? this.attributes.get(name) : null;
  }

  removeAttribute(name) {
    this.attributes.delete(name);
  }

  addEventListener(type, listener) {
    if (!this.listeners.has(type)) this.listeners.set(type, []);
    this.listeners.get(type).push(listener);
  }

  removeEventListener(type, listener) {
    const list = this.listeners.get(type) ?? [];
    if (list.includes(listener)) list.splice(list.indexOf(listener), 1);
  }

  // Calls the element's own listeners with a plain event object.
  fire(type, props = {}) {
    const event = { type, target: this, button: 0, pointerId: 1, ...props };
    for (const listener of this.listeners.get(type) ?? []) listener(event);
    return event;
  }

  click() {
    if (!this.disabled) this.fire('click');
  }

  getBoundingClientRect() {
    return { ...this.box, right: this.box.left + this.box.width, bottom: this.box.top + this.box.height };
  }

  setPointerCapture(id) {
    this.captured = id;
  }

  // Every element below this one (depth first) that `match` accepts.
  findAll(match) {
    const out = [];
    for (const child of this.children) {
      if (match(child)) out.push(child);
      out.push(...child.findAll(match));
    }
    return out;
  }

  byClass(name) {
    return this.findAll((node) => node.className.split(' ').includes(name));
  }

  get id() {
    return this.getAttribute('id') ?? '';
  }

  set id(value) {
    this.setAttribute('id', value);
  }

  get parentElement() {
    return this.parentNode;
  }

  // The class names as a list, kept in `className`.
  get classList() {
    const names = () => this.className.split(' ').filter(Boolean);
    const set = (list) => {
      this.className = list.join(' ');
    };
    return {
      contains: (name) => names().includes(name),
      add: (...added) => set([...new Set([...names(), ...added])]),
      remove: (...removed) => set(names().filter((name) => !removed.includes(name))),
      toggle: (name, force = !names().includes(name)) => {
        set(force ? [...new Set([...names(), name])] : names().filter((n) => n !== name));
        return force;
      },
    };
  }

  // Simple selectors only, comma separated: tag, #id, .class, [attribute]
  // and [attribute="value"].
  querySelectorAll(selectors) {
    const tests = selectors.split(',').map((selector) => selectorTest(selector.trim()));
    return this.findAll((node) => tests.some((matches) => matches(node)));
  }
}

function selectorTest(selector) {
  const attribute = /^\[([\w-]+)(?:="([^"]*)")?\]$/.exec(selector);
  if (attribute) {
    const [, name, value] = attribute;
    return (node) => (value === undefined ? node.getAttribute(name) !== null : node.getAttribute(name) === value);
  }
  if (selector.startsWith('#')) return (node) => node.id === selector.slice(1);
  if (selector.startsWith('.')) return (node) => node.classList.contains(selector.slice(1));
  if (/^[a-z][a-z0-9]*$/i.test(selector)) return (node) => node.tagName === selector.toUpperCase();
  throw new Error(`selector not supported by the fake document: ${selector}`);
}

function textNode(doc, text) {
  const node = new FakeElement(doc, '#text');
  node.ownText = text;
  return node;
}

export function fakeDocument() {
  const listeners = new Map();
  const view = {
    addEventListener(type, listener) {
      if (!listeners.has(type)) listeners.set(type, []);
      listeners.get(type).push(listener);
    },
    fire(type, props = {}) {
      for (const listener of listeners.get(type) ?? []) listener({ type, ...props });
    },
  };
  const doc = {
    defaultView: view,
    title: '',
    createElement: (tag) => new FakeElement(doc, tag),
    getElementById: (id) => (doc.body.id === id ? doc.body : (doc.body.findAll((node) => node.id === id)[0] ?? null)),
    querySelectorAll: (selectors) => doc.body.querySelectorAll(selectors),
  };
  doc.documentElement = doc.createElement('html');
  doc.documentElement.lang = '';
  doc.body = doc.createElement('body');
  return doc;
}
