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

// `notice` shows through the board's current `noticeText`.
export function createBoardNotices(ctx, el, t) {
  return {
    notice: (key, params) => ctx.noticeText(t(key, params)),
    noticeText: (message) => {
      const line = el('info');
      if (line) line.textContent = String(message ?? '');
    },
  };
}
