// The tank window's buttons and keys, and the storage events of the other
// window.
import { changeViewMode, invoke } from '../studio-session.js';
import { text } from '../locale.js';
import { STORAGE_KEYS } from '../lib/storage-keys.js';
import { syncDrawFish } from './drawn-works.js';
import { feed, isFeedKey, setBrightness } from './feeding.js';
import { renderHud, showStatus } from './hud.js';
import { openStudio } from './studio.js';
import { apply, setFullscreen } from './tank-state.js';

// One request at a time; the buttons are off while it runs.
function attachWallpaper(page) {
  if (!page.hasHost || page.wallpaperPending || page.state.attached) return;
  page.wallpaperPending = true;
  renderHud(page);
  invoke('set_wallpaper_attachment', { attached: true })
    .then((next) => apply(page, next), page.fail)
    .finally(() => {
      page.wallpaperPending = false;
      renderHud(page);
    });
}

function closeApp(page) {
  const { els } = page;
  if (!page.hasHost) {
    if (page.studioPopup && !page.studioPopup.closed) page.studioPopup.close();
    showStatus(page, text('browserCloseHint', page.lang));
    return;
  }
  els.closeApp.disabled = true;
  invoke('quit_app').then(undefined, (error) => {
    els.closeApp.disabled = false;
    page.fail(error);
  });
}

function onKeyDown(page, event) {
  const { state } = page;
  if (event.key === 'Escape') {
    if (event.repeat || state.tier !== 'wallpaper' || state.attached || state.coverage !== 'fullscreen') return;
    event.preventDefault();
    setFullscreen(page, false);
    return;
  }
  if (isFeedKey(event)) feed(page);
}

function onStorage(page, event) {
  if (event.key === STORAGE_KEYS.feed) {
    if (event.newValue !== null) feed(page, event.newValue);
  } else if (event.key === STORAGE_KEYS.fxBrightness) {
    setBrightness(page, event.newValue);
  } else if (event.key === STORAGE_KEYS.drawFish || event.key === null) {
    syncDrawFish(page);
  }
}

export function wireControls(page) {
  const { els } = page;
  els.studioToggle.addEventListener('click', () => openStudio(page));
  els.fullscreenStudio.addEventListener('click', () => openStudio(page));
  els.hint.addEventListener('click', () => openStudio(page, '__draw__'));
  els.exitFullscreen.addEventListener('click', () => setFullscreen(page, page.state.coverage !== 'fullscreen'));
  for (const button of els.viewGroup.querySelectorAll('[data-view-choice]')) {
    button.addEventListener('click', () => changeViewMode(button.dataset.viewChoice).then((next) => apply(page, next), page.fail));
  }
  els.miniWallpaper.addEventListener('click', () => attachWallpaper(page));
  els.fullscreenWallpaper.addEventListener('click', () => attachWallpaper(page));
  els.closeApp.addEventListener('click', () => closeApp(page));
  window.addEventListener('keydown', (event) => onKeyDown(page, event));
  window.addEventListener('storage', (event) => onStorage(page, event));
}
