// A small well-formedness check of XML markup for tests in node: one root,
// every element closed in order, attributes quoted once each, no raw "<"
// and no "&" outside an entity. Answers the root element's name and
// attributes and every element's name in document order; throws on the
// first fault.
const NAME = /^[A-Za-z_][\w.:-]*$/;
const TEXT_OK = /^(?:[^<&]|&(?:amp|lt|gt|quot|apos|#\d+|#x[0-9a-f]+);)*$/i;

function readAttributes(source, tag) {
  const attributes = new Map();
  const pattern = /\s+([^\s=]+)\s*=\s*(?:"([^"]*)"|'([^']*)')/gy;
  let at = 0;
  for (;;) {
    pattern.lastIndex = at;
    const match = pattern.exec(source);
    if (!match) break;
    const [, name, double, single] = match;
    const value = double ?? single;
    if (!NAME.test(name) || attributes.has(name) || !TEXT_OK.test(value)) throw new Error(`bad attribute ${name} in <${tag}>`);
    attributes.set(name, value);
    at = pattern.lastIndex;
  }
  if (source.slice(at).trim() !== '') throw new Error(`unreadable attributes in <${tag}>: ${source.slice(at)}`);
  return attributes;
}

export function checkXml(markup) {
  const stack = [];
  const elements = [];
  let root = null;
  let at = 0;
  while (at < markup.length) {
    const open = markup.indexOf('<', at);
    const text = markup.slice(at, open < 0 ? markup.length : open);
    if (!TEXT_OK.test(text) || (stack.length === 0 && text.trim() !== '')) throw new Error(`bad text: ${text.slice(0, 40)}`);
    if (open < 0) break;
    const close = markup.indexOf('>', open);
    if (close < 0) throw new Error('unclosed tag');
    const inner = markup.slice(open + 1, close);
    at = close + 1;
    if (inner.startsWith('/')) {
      const name = inner.slice(1).trim();
      if (stack.pop() !== name) throw new Error(`</${name}> closes nothing open`);
      continue;
    }
    const selfClosing = inner.endsWith('/');
    const body = selfClosing ? inner.slice(0, -1) : inner;
    const name = /^[^\s]+/.exec(body)?.[0] ?? '';
    if (!NAME.test(name)) throw new Error(`bad element name ${name}`);
    const attributes = readAttributes(body.slice(name.length), name);
    if (stack.length === 0) {
      if (root) throw new Error('a second root element');
      root = { name, attributes };
    }
    elements.push({ name, attributes });
    if (!selfClosing) stack.push(name);
  }
  if (!root || stack.length) throw new Error(`unclosed: ${stack.join(' ')}`);
  return { root, elements };
}
