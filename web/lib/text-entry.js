// Whether a key press lands in text the user is typing: an input, a text
// area, a select, an element with the textbox role, or editable content,
// the target itself or any element around it. Read through plain
// properties, so node can check it with stand-in targets.
const TEXT_TAGS = new Set(['INPUT', 'TEXTAREA', 'SELECT']);

export function isTextEntry(target) {
  for (let node = target; node && typeof node === 'object'; node = node.parentElement) {
    if (node.isContentEditable === true) return true;
    const tag = typeof node.tagName === 'string' ? node.tagName.toUpperCase() : '';
    if (TEXT_TAGS.has(tag)) return true;
    if (typeof node.getAttribute === 'function' && node.getAttribute('role') === 'textbox') return true;
  }
  return false;
}
