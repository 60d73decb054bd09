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
  return { el, t, language };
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
