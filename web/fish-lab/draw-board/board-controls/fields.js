// Reading the fields: each button or input writes the settings (or calls
// the board) and asks for a refresh where the controls show the change.
// The zoom is the one value kept here rather than in the settings.
import { ZOOMS } from '../sheet-fit.js';

const clampNumber = (value, lo, hi, fallback) => {
  const n = Math.round(Number(value));
  return Number.isFinite(n) ? Math.min(hi, Math.max(lo, n)) : fallback;
};

// actions: the board's actions; works: {save()}.
export function wireFields(ctx, { setTool, selectPigment, templatesOf, actions, works }) {
  const { el } = ctx;
  let zoom = 100;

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
    if (mode) actions.switchMode(mode);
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
  on('clear', 'click', () => actions.clearDrawing());
  on('cancel', 'click', () => actions.cancelDrawing());
  on('clear-trial', 'click', () => actions.clearTrialInk());
  on('save', 'click', () => works.save());

  return Object.freeze({
    get zoom() {
      return zoom;
    },
  });
}
