// The element builder the studio's hand-built parts share: a tag with its
// class and, when given, its id.
export function element(doc, tag, className, id) {
  const node = doc.createElement(tag);
  node.className = className;
  if (id) node.id = id;
  return node;
}
