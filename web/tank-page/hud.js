// The tank window's HUDs, hints and notices: the bars for each tier, the
// body's state classes, the status line, the onboarding highlight, the
// update notice and the labels in the page language.
import { renderViewModeControls } from '../studio-session.js';
import { applyCopy, text } from '../locale.js';
import { writeStorage } from '../lib/page-storage.js';
import { STORAGE_KEYS } from '../lib/storage-keys.js';
import { createButtonTip } from '../lib/button-tip.js';

const HIGHLIGHT_MS = 2700;
const STATUS_MS = 7000;
const NOTICE_MS = 7000;

export function showStatus(page, message) {
  const { els, timers } = page;
  els.status.textContent = message;
  els.status.hidden = false;
  clearTimeout(timers.status);
  timers.status = setTimeout(() => {
    els.status.hidden = true;
  }, STATUS_MS);
}

export function highlightTank(page) {
  const { els, timers } = page;
  els.app.classList.add('onboarding-highlight');
  clearTimeout(timers.highlight);
  timers.highlight = setTimeout(() => els.app.classList.remove('onboarding-highlight'), HIGHLIGHT_MS);
}

export function showUpdateNotice(message) {
  if (typeof message !== 'string' || message === '') return;
  document.getElementById('updated-notice')?.remove();
  const bubble = document.createElement('div');
  bubble.id = 'updated-notice';
  bubble.setAttribute('role', 'status');
  bubble.textContent = message;
  document.body.append(bubble);
  setTimeout(() => bubble.remove(), NOTICE_MS);
}

// The button's tip is drawn by the page (see lib/button-tip.js), never the web
// view's own title, which could outlive a relabelling click.
function labelExitFullscreen(page) {
  const { els, state, lang } = page;
  const full = state.coverage === 'fullscreen';
  els.exitFullscreen.textContent = text(full ? 'hudExit' : 'cover', lang);
  page.exitTip ??= createButtonTip(document, els.exitFullscreen, 'exit-fullscreen-tip');
  page.exitTip.setText(text(full ? 'exitFullscreenEsc' : 'cover', lang));
}

export function renderHud(page) {
  const { els, state } = page;
  const giant = state.tier === 'wallpaper';
  els.miniHud.hidden = giant;
  els.fullscreenHud.hidden = state.attached === true || state.clickThrough === true;
  renderViewModeControls(els.viewGroup, state);
  // The mini and large tank show only the close button in that bar.
  for (const el of [els.viewGroup, els.exitFullscreen, els.fullscreenStudio, els.fullscreenWallpaper]) el.hidden = !giant;
  els.miniWallpaper.hidden = state.tier !== 'mini';
  const wallpaperOff = !page.hasHost || page.wallpaperPending;
  els.miniWallpaper.disabled = wallpaperOff;
  els.fullscreenWallpaper.disabled = wallpaperOff;
  labelExitFullscreen(page);
}

export function renderBody(page) {
  const { state } = page;
  const body = document.body;
  body.dataset.tier = state.tier;
  body.dataset.coverage = state.coverage;
  body.dataset.viewMode = state.viewMode;
  body.classList.toggle('click-through', state.clickThrough === true);
  body.classList.toggle('centered', state.centered === true);
  body.classList.toggle('attached', state.attached === true);
  body.classList.toggle('browser-preview', !page.hasHost && !page.qa);
}

// Every label in the language `code`, which is also stored for the other
// window and the next start.
export function setHintCopy(page, code) {
  page.lang = code;
  document.documentElement.lang = code;
  writeStorage(STORAGE_KEYS.language, code);
  document.title = `Marevo · ${text('tankViewport', code)}`;
  applyCopy(document, code);
  page.els.hint.textContent = text('firstFishHint', code);
  labelExitFullscreen(page);
}

// The host's language payload: a code, or [code, …].
export function relabel(page, payload) {
  const code = Array.isArray(payload) ? payload[0] : payload;
  if (typeof code === 'string' && code !== '') setHintCopy(page, code);
}
