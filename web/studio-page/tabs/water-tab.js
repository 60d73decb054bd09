// The water tab: light scene, ink brightness, language, power mode and the
// water sliders. The pressed buttons and the sliders follow the tank state;
// the brightness buttons follow the stored mode, which the other window
// may change too.
import { readStorage, writeStorage } from '../../lib/page-storage.js';
import { STORAGE_KEYS } from '../../lib/storage-keys.js';
import { sliders } from '../../studio-session.js';
import { createSliderSender } from './slider-sender.js';

export const FX_MODES = Object.freeze(['soft', 'standard', 'vivid']);
export const LANGUAGE_AUTO = 'auto';

const press = (group, attribute, value) => {
  for (const button of group?.querySelectorAll(`[${attribute}]`) ?? []) {
    button.setAttribute('aria-pressed', String(button.getAttribute(attribute) === value));
  }
};

const clicks = (group, attribute, act) =>
  group?.addEventListener('click', (event) => {
    const button = event.target?.closest?.(`[${attribute}]`);
    if (button && group.contains(button)) act(button.getAttribute(attribute));
  });

// change(command, args, patch) changes the tank; relay(topic, place) sends
// a signal whose failure is dropped; chooseLanguage(code or null) asks for
// a page language; state() is the accepted tank state.
export function mountWaterTab({ doc, text, change, relay, chooseLanguage, state, setTimer, clearTimer }) {
  const el = (id) => doc.getElementById(id);
  const light = el('water-light');
  const brightness = el('water-brightness');
  const power = el('water-power');
  const language = el('water-language');
  const sliderBox = el('water-sliders');

  clicks(light, 'data-light', (mode) => change('set_light_mode', { mode }, { lightMode: mode }));
  clicks(power, 'data-power', (mode) => change('set_power_mode', { mode }, { powerMode: mode }));

  function showBrightness(mode = readStorage(STORAGE_KEYS.fxBrightness)) {
    press(brightness, 'data-brightness', FX_MODES.includes(mode) ? mode : 'standard');
  }
  clicks(brightness, 'data-brightness', (mode) => {
    if (!FX_MODES.includes(mode)) return;
    writeStorage(STORAGE_KEYS.fxBrightness, mode);
    showBrightness(mode);
    relay('fx-brightness', mode);
  });
  doc.defaultView?.addEventListener('storage', (event) => {
    if (event.key === STORAGE_KEYS.fxBrightness || event.key === null) showBrightness();
  });

  language?.addEventListener('change', () => chooseLanguage(language.value === LANGUAGE_AUTO ? null : language.value));

  const sender = createSliderSender({
    send(key, value) {
      const tuning = { ...(state().tuning ?? {}), [key]: value };
      change('set_water_tuning', { key, value }, { tuning });
    },
    setTimer,
    clearTimer,
  });
  const rows = sliders.map((entry) => {
    const row = doc.createElement('label');
    row.className = 'water-slider';
    const name = doc.createElement('span');
    const input = doc.createElement('input');
    input.type = 'range';
    input.id = `water-${entry.key}`;
    input.min = '0';
    input.max = String(entry.max);
    input.step = '0.01';
    input.value = String(entry.initial);
    const output = doc.createElement('output');
    output.textContent = entry.initial.toFixed(2);
    const read = () => Number(input.value);
    input.addEventListener('input', () => {
      output.textContent = read().toFixed(2);
      sender.move(entry.key, read());
    });
    input.addEventListener('change', () => sender.release(entry.key));
    row.append(name, input, output);
    sliderBox?.append(row);
    return { entry, name, input, output };
  });

  function relocalize() {
    for (const row of rows) row.name.textContent = text(`water_${row.entry.key}`);
  }

  function render(tank) {
    press(light, 'data-light', tank.lightMode);
    press(power, 'data-power', tank.powerMode);
    for (const row of rows) {
      if (sender.isDragging(row.entry.key)) continue;
      const given = Number(tank.tuning?.[row.entry.key]);
      const value = Number.isFinite(given) ? Math.min(Math.max(given, 0), row.entry.max) : row.entry.initial;
      row.input.value = String(value);
      row.output.textContent = value.toFixed(2);
    }
  }

  // The answer [code, overridden]: an overridden language shows as itself,
  // else as the automatic choice.
  function showLanguage(code, overridden) {
    if (language) language.value = overridden && [...language.options].some((o) => o.value === code) ? code : LANGUAGE_AUTO;
  }

  relocalize();
  showBrightness();
  return Object.freeze({ render, relocalize, showLanguage });
}
