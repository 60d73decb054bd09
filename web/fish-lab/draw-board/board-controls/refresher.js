// Bringing every control up to date with the board: pressed and disabled
// buttons, field values, the sheet and its guide, the mode's texts and the
// save row's warning.
import { hasTrialInk } from '../budget.js';
import { offeredZooms, sheetSize, watchSheetBox } from '../sheet-fit.js';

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

// zoomOf() reads the current zoom in percent; actions: {overBudget()};
// importer: {pending()}.
export function createRefresher(ctx, { templatesOf, zoomOf, actions, importer }) {
  const { el, t } = ctx;

  // The sheet at the zoom, within its box; zooms the box cannot hold are off.
  const fitSheet = () => {
    const sheet = el('sheet');
    if (!sheet) return;
    const { fit } = sheetBox;
    const { width, height } = sheetSize(zoomOf(), fit, ctx.W, ctx.H);
    if (sheet.style.width !== `${width}px`) sheet.style.width = `${width}px`;
    if (sheet.style.height !== `${height}px`) sheet.style.height = `${height}px`;
    const offered = offeredZooms(fit);
    for (const option of el('zoom')?.options ?? []) option.disabled = !offered.includes(Number(option.value));
  };
  const sheetBox = watchSheetBox(el('sheet'), ctx.W, ctx.H, fitSheet);

  const refresh = () => {
    const s = ctx.settings;
    const zoom = zoomOf();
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
    const stepsOff = locked || importer.pending();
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
    if (sheet) sheet.dataset.tool = s.tool;
    fitSheet();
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
    const short = actions.overBudget();
    const block = el('save-block');
    if (block) block.hidden = !trial && !short;
    if (el('save-block-text')) el('save-block-text').textContent = trial ? t('inkTrialBlock') : short ? t('brushShort') : '';
    if (el('clear-trial')) el('clear-trial').hidden = !trial;
  };

  return Object.freeze({ refresh });
}
