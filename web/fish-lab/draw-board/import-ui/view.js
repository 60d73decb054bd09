// The transform bar showing the floating picture's frame: hidden without a
// picture, its scale slider and label following the frame's size.
import { framePercent } from '../import-frame.js';

// composite: {request()}; els: { bar, slider, sliderValue }, any of them
// possibly missing.
export function createImportView(ctx, state, composite, { bar, slider, sliderValue }) {
  function showFrame() {
    const pending = state.pending();
    if (bar) bar.hidden = !pending;
    if (pending) {
      const percent = framePercent(pending.frame);
      if (slider) slider.value = String(percent);
      if (sliderValue) sliderValue.textContent = `${percent}%`;
    }
    composite.request();
  }

  function setFrame(frame) {
    if (!state.pending()) return;
    state.setFrame(frame);
    showFrame();
  }

  return { showFrame, setFrame };
}
