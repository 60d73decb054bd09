// The board's page elements and localized texts, and the notice line.
import { text } from '../../../locale.js';

function fillParams(template, params) {
  if (!params) return template;
  return template.replace(/\{(\w+)\}/g, (whole, name) => (Object.hasOwn(params, name) ? String(params[name]) : whole));
}

export function createBoardText(doc, options) {
  const el = (name) => doc.getElementById(`draw-${name}`);
  const language = () => (typeof options.language === 'function' ? options.language() : null) || 'en';
  const t = (key, params) => fillParams(text(key, language()), params);
  // A count as the page language writes it ("80,000" in English). The
  // formatter is kept for its language: the ink bar writes every ink's
  // count at each refresh.
  let formatter = { language: null, format: String };
  const formatNumber = (n) => {
    const lang = language();
    if (formatter.language !== lang) {
      let format = String;
      try {
        const numbers = new Intl.NumberFormat(lang);
        format = (value) => numbers.format(value);
      } catch {
        /* an unknown language writes plain digits */
      }
      formatter = { language: lang, format };
    }
    return formatter.format(n);
  };
  return { el, t, language, formatNumber };
}

// The notice line keeps how its text is written, not the text: a key and
// its values (or an error read by the page's tables) are written again in
// the new language when it changes. Only a text given as it is stays.
// write() answers a text, or a list of texts and nodes for a line with a
// button in it.
export function createBoardNotices(ctx, el, t) {
  let write = () => '';
  const draw = () => {
    const line = el('info');
    if (!line) return;
    const shown = write();
    if (Array.isArray(shown)) line.replaceChildren(...shown);
    else line.textContent = String(shown ?? '');
  };
  const noticeWith = (next) => {
    write = next;
    draw();
  };
  return {
    notice: (key, params) => noticeWith(() => t(key, params)),
    noticeWith,
    noticeText: (message) => noticeWith(() => message),
    renotice: draw,
  };
}
