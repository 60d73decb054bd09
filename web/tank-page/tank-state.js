// The tank state as the page applies it: the host's events and replies, or
// the stored preview in a plain browser, reach the HUD, the session and the
// renderer; and the tank changes the page asks for.
import { acceptTankState, invoke, previewTankChange } from '../studio-session.js';
import { updateMiniBacking } from './backdrop.js';
import { renderBody, renderHud } from './hud.js';
import { guarded } from './page.js';

export const isMiniAttached = (s) => s.tier === 'mini' && s.attached === true;

function presentToRenderer(page) {
  const { tank, state } = page;
  tank.setWaterTuning(state.tuning);
  tank.setPresentation(state.tier, state.coverage, state.viewMode);
  tank.setMiniAttached(isMiniAttached(state));
  tank.setTheme(state.lightMode);
}

// A state older than the applied one is ignored (false).
export function apply(page, next) {
  const accepted = acceptTankState(next, page.state);
  if (!accepted) return false;
  const wasMiniAttached = isMiniAttached(page.state);
  page.state = accepted;
  const miniAttached = isMiniAttached(page.state);
  if (wasMiniAttached && !miniAttached) {
    page.tank?.miniWallpaperPointer({ x: -1, y: -1 });
    page.catPeer = null;
  }
  if (page.hasHost) {
    page.catGlass?.setAttached(miniAttached);
    if (miniAttached && page.catPeer) page.catGlass?.receive(page.catPeer);
    updateMiniBacking(page, miniAttached && page.state.wallpaperBacking === true);
  }
  renderBody(page);
  renderHud(page);
  guarded(page, () => page.session.syncTankState(page.state));
  if (page.tank) guarded(page, presentToRenderer, page);
  return true;
}

// The wallpaper sleeps while covered, unless the power mode is off.
export function evaluateSleep(page) {
  const { state } = page;
  page.tank?.setSleeping(state.powerMode !== 'off' && state.attached === true && page.sleeping);
}

export function setBudget(page, fps) {
  if (!Number.isFinite(fps)) return;
  // A development trace that the desktop tests read: the budget and the
  // frames drawn before it applies.
  console.log(`marevo render-budget ${fps} ${page.tank?.inspect?.().frame ?? -1}`);
  page.renderFps = fps;
  page.tank?.setRenderBudget(fps);
}

// A tank command through the host, or the stored preview in a browser.
export function tankChange(page, command, args, patch) {
  const change = page.hasHost ? invoke(command, args) : new Promise((resolve) => resolve(previewTankChange(patch)));
  return change.then((next) => apply(page, next), page.fail);
}

export function setFullscreen(page, enabled) {
  return tankChange(page, 'set_giant_fullscreen', { enabled }, { coverage: enabled ? 'fullscreen' : 'workarea' });
}
