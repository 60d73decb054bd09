// Element building for the panel. Server texts reach the page only through
// textContent, never as markup.
export function element(doc, tag, name, attributes = {}) {
  const node = doc.createElement(tag);
  node.className = name
    .split(' ')
    .filter(Boolean)
    .map((part) => `mr-cloud-${part}`)
    .join(' ');
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
  return node;
}

export function button(doc, name, label, onClick) {
  const node = element(doc, 'button', `button ${name}`, { type: 'button' });
  node.textContent = label;
  node.addEventListener('click', onClick);
  return node;
}
