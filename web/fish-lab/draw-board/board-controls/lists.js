// The board's generated lists: the colour swatches, the sticker stamps and
// the outline templates of the current mode, rebuilt on a language change.
import { localizedId } from '../../../locale.js';
import { FREE_PALETTE } from '../../ink-catalog.js';
import { FISH_TEMPLATES, PLANT_TEMPLATES, STICKER_STAMPS } from '../../draw-model.js';

function button(doc, className, dataset, label) {
  const node = doc.createElement('button');
  node.type = 'button';
  node.className = className;
  Object.assign(node.dataset, dataset);
  node.textContent = label;
  return node;
}

export function createLists(ctx) {
  const { el, doc, t } = ctx;
  const templatesOf = () => (ctx.mode === 'plant' ? PLANT_TEMPLATES : FISH_TEMPLATES);

  const buildPalette = () => {
    const box = el('palette');
    if (!box) return;
    box.replaceChildren(
      ...FREE_PALETTE.map((colour) => {
        const node = button(doc, 'draw-swatch', { pigment: colour.id }, '');
        node.style.setProperty('--swatch', colour.hex);
        node.title = t(`color${colour.name}`);
        node.setAttribute('aria-label', node.title);
        return node;
      }),
    );
  };
  const buildStamps = () => {
    const box = el('stamps');
    if (!box) return;
    box.replaceChildren(...STICKER_STAMPS.map((stamp) => button(doc, 'draw-stamp', { tool: stamp.id }, localizedId('sticker', stamp.id, ctx.language()))));
  };
  const buildTemplates = () => {
    const select = el('template');
    if (!select) return;
    const none = doc.createElement('option');
    none.value = '';
    none.textContent = t('closed');
    const options = templatesOf().map((template) => {
      const option = doc.createElement('option');
      option.value = template.id;
      option.textContent = localizedId('template', template.id, ctx.language());
      return option;
    });
    select.replaceChildren(none, ...options);
    if (!templatesOf().some((template) => template.id === ctx.settings.template)) ctx.settings.template = '';
    select.value = ctx.settings.template;
  };
  const buildAll = () => {
    buildPalette();
    buildStamps();
    buildTemplates();
  };

  return Object.freeze({ templatesOf, buildTemplates, buildAll });
}
