// HTML escaping for every value a page writes into markup: service replies,
// stored names and catalog texts are outside input, and numbers are written
// out as text like everything else. Absent values write nothing.
const ENTITIES = Object.freeze({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' });

export function escapeHtml(value) {
  const text = value === null || value === undefined ? '' : String(value);
  return text.replace(/[&<>"']/g, (ch) => ENTITIES[ch]);
}
