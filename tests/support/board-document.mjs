// A fake document for mounting the drawing board in node: canvases whose
// 2D context draws nothing and reads back empty pixels, and the board's
// controls, looked up by id.
import { fakeDocument } from './fake-dom.mjs';

export function blankContext() {
  const own = {
    getImageData: (x, y, w, h) => ({ data: new Uint8ClampedArray(w * h * 4), width: w, height: h }),
  };
  return new Proxy(own, { get: (target, key) => (key in target ? target[key] : () => {}) });
}

// `ids` are the names after "draw-"; "list" and "fx" are boxes, the rest
// buttons.
export function boardDocument(ids) {
  const doc = fakeDocument();
  const make = doc.createElement;
  doc.createElement = (tag) => {
    const node = make(tag);
    if (tag === 'canvas') node.getContext = () => blankContext();
    return node;
  };
  const byId = new Map(ids.map((id) => [`draw-${id}`, doc.createElement(id === 'list' || id === 'fx' ? 'div' : 'button')]));
  doc.getElementById = (id) => byId.get(id) ?? null;
  doc.addEventListener = () => {};
  return doc;
}
