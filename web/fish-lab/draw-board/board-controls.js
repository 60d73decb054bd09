// The board's buttons and fields: tools, mode, layers, colours, stickers,
// options, history and the save row. Each field writes the settings; one
// refresher brings every control up to date after a change.
import { applyCopy, localizedId } from '../../locale.js';
import { FREE_PALETTE } from '../ink-catalog.js';
import { FISH_TEMPLATES, PLANT_TEMPLATES, STICKER_STAMPS } from '../draw-model.js';
import { hasTrialInk } from './budget.js';

const ZOOMS = Object.freeze([100, 150, 200]);

const clampNumber = (value, lo, hi, fallback) => {
  const n = Math.round(Number(value));
  return Number.isFinite(n) ? Math.min(hi, Math.max(lo, n)) : fallback;
};

function button(doc, className, dataset, label) {
  const node = doc.createElement('button');
  node.type = 'button';
  node.className = className;
  Object.assign(node.dataset, dataset);
  node.textContent = label;
  return node;
}

export function createControls(ctx) {
  const { el, doc, t } = ctx;
  const templatesOf = () => (ctx.mode === 'plant' ? PLANT_TEMPLATES : FISH_TEMPLATES);
  let zoom = 100;

  const setTool = (tool) => {
    ctx.settings.tool = tool;
    ctx.refresh();
  };
  const selectPigment = (id) => {
    if (!FREE_PALETTE.some((colour) => colour.id === id)) return false;
    ctx.settings.pigment = id;
    ctx.settings.selectedInk = null;
    ctx.options.onInkChange?.();
    ctx.refresh();
    return true;
  };

  // ---- building the lists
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

  // ---- reading the fields
  const on = (name, type, handler) => el(name)?.addEventListener(type, handler);
  el('tools')?.addEventListener('click', (event) => {
    const tool = event.target.closest?.('[data-tool]')?.dataset.tool;
    if (tool) setTool(tool);
  });
  el('stamps')?.addEventListener('click', (event) => {
    const tool = event.target.closest?.('[data-tool]')?.dataset.tool;
    if (tool) setTool(tool);
  });
  el('palette')?.addEventListener('click', (event) => {
    const id = event.target.closest?.('[data-pigment]')?.dataset.pigment;
    if (id) selectPigment(id);
  });
  el('layers')?.addEventListener('click', (event) => {
    const name = event.target.closest?.('[data-layer]')?.dataset.layer;
    if (name === 'line' || name === 'color') {
      ctx.setActive(name);
      ctx.refresh();
    }
  });
  el('layers')?.addEventListener('change', (event) => {
    const name = event.target.dataset?.layerVisible;
    if (name !== 'line' && name !== 'color') return;
    ctx.layers[name].visible = event.target.checked;
    ctx.changed();
  });
  el('mode')?.addEventListener('click', (event) => {
    const mode = event.target.closest?.('[data-mode]')?.dataset.mode;
    if (mode) ctx.actions.switchMode(mode);
  });
  on('texture', 'change', (event) => {
    ctx.settings.texture = ['round', 'airbrush', 'crayon'].includes(event.target.value) ? event.target.value : 'round';
  });
  on('stabilizer', 'change', (event) => {
    ctx.settings.stabilizer = ['off', 'soft', 'strong'].includes(event.target.value) ? event.target.value : 'soft';
  });
  on('size', 'input', (event) => {
    ctx.settings.size = clampNumber(event.target.value, 2, 28, 10);
    ctx.refresh();
  });
  on('opacity', 'input', (event) => {
    ctx.settings.opacity = clampNumber(event.target.value, 10, 100, 100);
    ctx.refresh();
  });
  on('solid', 'change', (event) => {
    ctx.settings.solid = event.target.checked;
  });
  on('template', 'change', (event) => {
    ctx.settings.template = templatesOf().some((template) => template.id === event.target.value) ? event.target.value : '';
    ctx.refresh();
  });
  on('zoom', 'change', (event) => {
    zoom = ZOOMS.includes(Number(event.target.value)) ? Number(event.target.value) : 100;
    ctx.refresh();
  });
  on('head', 'change', (event) => {
    ctx.settings.head = event.target.value === 'left' ? 'left' : 'right';
  });
  on('body', 'change', (event) => {
    ctx.settings.body = event.target.value === 'medium' ? 'medium' : 'small';
  });
  on('plant-sway', 'change', (event) => {
    ctx.settings.sway = event.target.checked;
  });
  on('name', 'input', (event) => {
    ctx.settings.name = String(event.target.value).slice(0, 40);
  });
  on('undo', 'click', () => ctx.undo());
  on('redo', 'click', () => ctx.redo());
  on('clear', 'click', () => ctx.actions.clearDrawing());
  on('cancel', 'click', () => ctx.actions.cancelDrawing());
  on('clear-trial', 'click', () => ctx.actions.clearTrialInk());
  on('save', 'click', () => ctx.works.save());

  // ---- bringing the controls up to date
  const mark = (box, attribute, value) => {
    for (const node of box?.querySelectorAll(`[data-${attribute}]`) ?? []) {
      const pressed = node.dataset[attribute] === value;
      node.classList.toggle('is-active', pressed);
      node.setAttribute('aria-pressed', String(pressed));
    }
  };
  const disable = (nodes, off) => {
    for (const node of nodes) if (node) node.disabled = off;
  };
  ctx.onRefresh(() => {
    const s = ctx.settings;
    const locked = ctx.busy || ctx.drawing;
    mark(el('tools'), 'tool', s.tool);
    mark(el('stamps'), 'tool', s.tool);
    mark(el('palette'), 'pigment', s.selectedInk ? '' : s.pigment);
    mark(el('layers'), 'layer', ctx.active);
    mark(el('mode'), 'mode', ctx.mode);
    for (const input of el('layers')?.querySelectorAll('[data-layer-visible]') ?? []) input.checked = ctx.layers[input.dataset.layerVisible].visible;
    const groups = [el('tools'), el('stamps'), el('palette'), el('layers'), el('mode')];
    disable(
      groups.flatMap((box) => [...(box?.querySelectorAll('button, input') ?? [])]),
      locked,
    );
    disable([el('clear'), el('cancel'), el('save'), el('import'), el('clear-trial')], locked);
    const stepsOff = locked || ctx.importer.pending();
    if (el('undo')) el('undo').disabled = stepsOff || !ctx.history.canUndo();
    if (el('redo')) el('redo').disabled = stepsOff || !ctx.history.canRedo();

    const setValue = (name, value) => {
      const node = el(name);
      if (node && node.value !== String(value)) node.value = String(value);
    };
    setValue('texture', s.texture);
    setValue('stabilizer', s.stabilizer);
    setValue('size', s.size);
    setValue('opacity', s.opacity);
    setValue('head', s.head);
    setValue('body', s.body);
    setValue('name', s.name);
    setValue('template', s.template);
    setValue('zoom', zoom);
    if (el('solid')) el('solid').checked = s.solid;
    if (el('plant-sway')) el('plant-sway').checked = s.sway;
    if (el('width')) el('width').textContent = String(s.size);
    if (el('opacity-value')) el('opacity-value').textContent = `${s.opacity}%`;

    const sheet = el('sheet');
    if (sheet) {
      sheet.style.width = `${(ctx.W * zoom) / 100}px`;
      sheet.style.height = `${(ctx.H * zoom) / 100}px`;
      sheet.dataset.tool = s.tool;
    }
    const guide = el('guide');
    if (guide) {
      const template = templatesOf().find((item) => item.id === s.template);
      guide.toggleAttribute('hidden', !template);
      guide.querySelector('path')?.setAttribute('d', template ? template.path : '');
      if (template) guide.setAttribute('aria-label', t('outlineHint'));
    }

    const plant = ctx.mode === 'plant';
    if (el('heading')) el('heading').textContent = t(plant ? 'plantDraw' : 'drawHeading');
    if (el('name-label')) el('name-label').textContent = t(plant ? 'plantName' : 'fishName');
    if (el('name')) el('name').placeholder = t(plant ? 'plantSample' : 'fishSample');
    if (el('list-heading')) el('list-heading').textContent = t(plant ? 'myPlants' : 'myFish');
    el('dir-bar')?.toggleAttribute('hidden', plant);
    el('plant-bar')?.toggleAttribute('hidden', !plant);
    el('canvas')?.setAttribute('aria-label', t(plant ? 'plantCanvas' : 'drawCanvas'));

    const spent = ctx.measurement.exported.spent;
    const trial = hasTrialInk(spent, ctx.isTrialInk);
    const short = ctx.actions.overBudget();
    const block = el('save-block');
    if (block) block.hidden = !trial && !short;
    if (el('save-block-text')) el('save-block-text').textContent = trial ? t('inkTrialBlock') : short ? t('brushShort') : '';
    if (el('clear-trial')) el('clear-trial').hidden = !trial;
  });

  const relocalize = () => {
    applyCopy(ctx.root, ctx.language());
    buildAll();
    ctx.inkBar.relocalize();
    ctx.refresh();
  };
  ctx.onReset(() => buildTemplates());
  buildAll();
  return Object.freeze({
    setTool,
    selectPigment,
    relocalize,
    get zoom() {
      return zoom;
    },
  });
}
