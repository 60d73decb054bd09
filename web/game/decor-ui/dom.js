// The few element makers the decor panel builds with; content is always
// set as text.
export function element(doc, tag, className = '', content = null) {
  const node = doc.createElement(tag);
  if (className) node.className = className;
  if (content !== null) node.textContent = content;
  return node;
}

export function button(doc, className, onClick) {
  const node = element(doc, 'button', className);
  node.type = 'button';
  node.addEventListener('click', onClick);
  return node;
}

export const fixed2 = (value) => value.toFixed(2);
