// The tank tab: where the tank stands, click-through, how it is shown
// (full screen, on the desktop), the giant tank's view mode and a hint
// for the current mode. Every control follows the accepted tank state.
import { changeViewMode, renderViewModeControls } from '../../studio-session.js';

// The hint for a state's mode.
export function modeHint(state) {
  if (state.attached) return 'wallpaperHint';
  if (state.tier === 'mini') return 'miniTankHint';
  if (state.tier === 'wallpaper') return state.coverage === 'fullscreen' ? 'fullscreenHint' : 'workareaHint';
  return null;
}

// change(command, args, patch) changes the tank; apply takes a state the
// view-mode change answers; state() is the accepted tank state.
export function mountTankTab({ doc, text, change, apply, fail, state }) {
  const el = (id) => doc.getElementById(id);
  const dock = el('tank-dock');
  const clickThrough = el('tank-click-through');
  const display = el('tank-display');
  const fullscreen = el('tank-fullscreen');
  const attach = el('tank-attach');
  const playing = el('tank-playing');
  const leave = el('tank-leave');
  const viewGroup = el('tank-view-mode');
  const hint = el('tank-hint');

  dock?.addEventListener('click', (event) => {
    const button = event.target?.closest?.('[data-dock]');
    if (!button || button.disabled) return;
    const centered = button.getAttribute('data-dock') === 'center';
    change('set_tank_dock', { centered }, { centered });
  });
  clickThrough?.addEventListener('click', () => {
    const enabled = !state().clickThrough;
    change('set_click_through', { enabled }, { clickThrough: enabled });
  });
  fullscreen?.addEventListener('click', () => {
    const now = state();
    if (now.attached) change('set_wallpaper_attachment', { attached: false }, { attached: false });
    else {
      const enabled = now.coverage !== 'fullscreen';
      change('set_giant_fullscreen', { enabled }, { coverage: enabled ? 'fullscreen' : 'workarea' });
    }
  });
  attach?.addEventListener('click', () => change('set_wallpaper_attachment', { attached: true }, { attached: true }));
  leave?.addEventListener('click', () => change('set_wallpaper_attachment', { attached: false }, { attached: false }));
  for (const button of viewGroup?.querySelectorAll('[data-view-choice]') ?? []) {
    button.addEventListener('click', () => changeViewMode(button.getAttribute('data-view-choice')).then(apply, fail));
  }

  function render(tank) {
    const giant = tank.tier === 'wallpaper';
    for (const button of dock?.querySelectorAll('[data-dock]') ?? []) {
      button.disabled = giant || tank.attached;
      button.setAttribute('aria-pressed', String((button.getAttribute('data-dock') === 'center') === (tank.centered === true)));
    }
    if (clickThrough) {
      clickThrough.disabled = tank.attached;
      clickThrough.setAttribute('aria-pressed', String(tank.clickThrough === true));
    }
    if (display) display.hidden = tank.tier === 'large';
    if (fullscreen) {
      fullscreen.hidden = !giant;
      fullscreen.textContent = text(tank.attached ? 'previewWorkarea' : 'fullscreen');
      fullscreen.setAttribute('aria-pressed', String(!tank.attached && tank.coverage === 'fullscreen'));
    }
    if (attach) {
      attach.textContent = text(tank.tier === 'mini' ? 'attachHere' : 'wallpaper');
      attach.disabled = tank.attached;
    }
    if (playing) playing.hidden = !tank.attached;
    if (leave) leave.hidden = !tank.attached;
    renderViewModeControls(viewGroup, tank);
    const key = modeHint(tank);
    if (hint) {
      hint.hidden = key === null;
      hint.textContent = key === null ? '' : text(key);
    }
  }

  return Object.freeze({ render });
}
