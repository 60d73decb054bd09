// The panel's frame, built once: the heading, the map with its glass labels
// and map buttons, the inspector of the selected piece (quick buttons and
// fine sliders) and the list's element. Its texts are set on every render.
import { SCALE_MAX, SCALE_MIN } from '../decor.js';
import { button, element, fixed2 } from './dom.js';
import { edgeOf } from './view.js';

const DEGREE = 180 / Math.PI;

// name, label key, step, read(pose) → value, patch(value) → pose patch, show(value) → text.
const SLIDERS = Object.freeze([
  ['x', 'xLabel', 0.01, (pose) => pose.x, (value) => ({ x: value }), fixed2],
  ['z', 'zLabel', 0.01, (pose) => pose.z, (value) => ({ z: value }), fixed2],
  ['yaw', 'yawLabel', 1, (pose) => Math.round(pose.yaw * DEGREE), (value) => ({ yaw: value / DEGREE }), (value) => `${Math.round(value)}°`],
  ['scale', 'scaleLabel', 0.01, (pose) => pose.scale, (value) => ({ scale: value }), (value) => `${fixed2(value)}×`],
]);

function buildSliders(doc, fine, { slide, commit }) {
  return SLIDERS.map(([name, labelKey, step, read, patch, show]) => {
    const label = element(doc, 'label', `decor-slider decor-slider-${name}`);
    const caption = element(doc, 'span', 'decor-slider-label');
    const input = element(doc, 'input', 'decor-slider-input');
    input.type = 'range';
    input.step = String(step);
    const output = element(doc, 'output', 'decor-slider-value');
    label.append(caption, input, output);
    fine.append(label);
    input.addEventListener('input', () => slide(() => patch(Number(input.value))));
    input.addEventListener('change', () => commit());
    return { name, labelKey, read, show, caption, input, output };
  });
}

// hud: where the panel goes; inline: shown in place, with no close button.
// on: { close(), arrange(), stowAll(), quick: [[key, act]], slide(make), commit() }.
export function buildFrame(doc, hud, inline, on) {
  const root = element(doc, 'section', 'decor-panel');
  root.hidden = !inline;
  const kicker = element(doc, 'p', 'decor-kicker');
  const title = element(doc, 'h2', 'decor-title');
  const head = element(doc, 'header', 'decor-head');
  head.append(kicker, title);
  const close = inline ? null : button(doc, 'decor-close', () => on.close());
  if (close) head.append(close);

  const backGlass = element(doc, 'span', 'decor-glass decor-glass-back');
  const frontGlass = element(doc, 'span', 'decor-glass decor-glass-front');
  const stage = element(doc, 'div', 'decor-stage');
  stage.setAttribute('role', 'group');
  const empty = element(doc, 'p', 'decor-empty');
  stage.append(empty);
  const arrange = button(doc, 'decor-arrange', () => on.arrange());
  const stowEvery = button(doc, 'decor-stow-all', () => on.stowAll());
  const mapActions = element(doc, 'div', 'decor-map-actions');
  mapActions.append(arrange, stowEvery);
  const map = element(doc, 'div', 'decor-map');
  map.append(backGlass, stage, frontGlass, mapActions);

  const selectedLine = element(doc, 'p', 'decor-selected');
  const hint = element(doc, 'p', 'decor-hint');
  const quick = element(doc, 'div', 'decor-quick');
  quick.setAttribute('role', 'group');
  const quickButtons = on.quick.map(([key, act]) => {
    const node = button(doc, `decor-quick-${key}`, act);
    quick.append(node);
    return [key, node];
  });
  const fineTitle = element(doc, 'h3', 'decor-fine-title');
  const fine = element(doc, 'div', 'decor-fine');
  fine.append(fineTitle);
  const sliders = buildSliders(doc, fine, on);
  const inspector = element(doc, 'div', 'decor-inspector');
  inspector.append(selectedLine, hint, quick, fine);

  const list = element(doc, 'ul', 'decor-list');
  const body = element(doc, 'div', 'decor-body');
  body.append(map, inspector, list);
  root.append(head, body);
  hud.append(root);

  // The frame's own texts, and the map buttons for `placed` pieces.
  function relabel(text, placed) {
    kicker.textContent = `02 / ${text('decorPanel')} ${text('decorFieldNotes')}`;
    title.textContent = text('decorTitle');
    if (close) close.textContent = text('closeDecor');
    backGlass.textContent = text('backGlass');
    frontGlass.textContent = text('frontGlass');
    stage.setAttribute('aria-label', text('decorStage'));
    empty.textContent = text('emptyDecor');
    arrange.textContent = text('arrangeDecor');
    stowEvery.textContent = text('stowAll');
    arrange.disabled = placed === 0;
    stowEvery.disabled = placed === 0;
  }

  // entry: the selected placed piece or null; name: its shown name.
  function inspect(text, entry, name) {
    const active = Boolean(entry);
    selectedLine.hidden = !active;
    hint.hidden = active;
    quick.hidden = !active;
    fine.hidden = !active;
    hint.textContent = text('dragHint');
    quick.setAttribute('aria-label', text('quickAdjust'));
    for (const [key, node] of quickButtons) node.textContent = text(key);
    fineTitle.textContent = text('fineTune');
    if (!active) return;
    selectedLine.textContent = text('selectedNow').replace('{name}', name);
    const edge = edgeOf(entry, entry.pose.scale);
    const ranges = { x: [-edge, edge], z: [-edge, edge], yaw: [-180, 180], scale: [SCALE_MIN, SCALE_MAX] };
    for (const slider of sliders) {
      const value = slider.read(entry.pose);
      slider.caption.textContent = text(slider.labelKey);
      slider.input.min = String(ranges[slider.name][0]);
      slider.input.max = String(ranges[slider.name][1]);
      slider.input.value = String(value);
      slider.output.textContent = slider.show(value);
    }
  }

  return { root, stage, empty, list, relabel, inspect };
}
