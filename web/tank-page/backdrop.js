// The desktop wallpaper painted behind the attached mini tank. The host
// answers where the tank's window lies on the screens, the screen areas
// the wallpaper covers, its style, colour and picture; the page lays the
// picture out as the desktop does, clipped to the window. Any failure
// leaves the backdrop's own solid colour.
import { invoke } from '../studio-session.js';

const RESIZE_SETTLE_MS = 80;
const SIZE_BY_STYLE = Object.freeze({ fill: 'cover', fit: 'contain', stretch: '100% 100%', span: 'cover' });
const COLOR = /^#[0-9a-f]{6}$/;
const DATA_URL = /^data:image\/(png|jpeg|bmp|gif|webp);base64,[A-Za-z0-9+/]*={0,2}$/;

const isRect = (r) => Array.isArray(r) && r.length === 4 && r.every(Number.isFinite);

// The host's reply, or null when it is not a backdrop.
function readBackdrop(reply) {
  if (reply === null || typeof reply !== 'object') return null;
  const { viewport, surfaces, style, color, dataUrl } = reply;
  if (!isRect(viewport) || !Array.isArray(surfaces) || surfaces.length > 64 || !surfaces.every(isRect)) return null;
  if (typeof style !== 'string' || typeof color !== 'string' || !COLOR.test(color)) return null;
  if (typeof dataUrl !== 'string' || !DATA_URL.test(dataUrl)) return null;
  return { viewport, surfaces, style, color, dataUrl };
}

const percent = (value) => `${value}%`;

function surfaceSize(style, image, sw, sh) {
  return SIZE_BY_STYLE[style] ?? `${percent((100 * image.naturalWidth) / sw)} ${percent((100 * image.naturalHeight) / sh)}`;
}

// One element per screen area that meets the window, placed in percent of
// the window so it follows the window's size.
export function backdropSurfaces(backdrop, image) {
  const [vl, vt, vr, vb] = backdrop.viewport;
  const w = vr - vl;
  const h = vb - vt;
  if (!(w > 0 && h > 0)) return [];
  const surfaces = [];
  for (const [l, t, r, b] of backdrop.surfaces) {
    const sw = r - l;
    const sh = b - t;
    if (!(sw > 0 && sh > 0) || r <= vl || l >= vr || b <= vt || t >= vb) continue;
    const div = document.createElement('div');
    div.className = 'mini-wallpaper-surface';
    Object.assign(div.style, {
      left: percent((100 * (l - vl)) / w),
      top: percent((100 * (t - vt)) / h),
      width: percent((100 * sw) / w),
      height: percent((100 * sh) / h),
      backgroundColor: backdrop.color,
      backgroundImage: `url("${backdrop.dataUrl}")`,
      backgroundSize: surfaceSize(backdrop.style, image, sw, sh),
    });
    if (backdrop.style === 'tile') Object.assign(div.style, { backgroundRepeat: 'repeat', backgroundPosition: 'left top' });
    surfaces.push(div);
  }
  return surfaces;
}

async function fillBackdrop(page, generation) {
  const current = () => generation === page.backing.generation;
  const backdrop = readBackdrop(await invoke('get_mini_wallpaper_backing'));
  if (!backdrop || !current()) return;
  const image = new Image();
  image.src = backdrop.dataUrl;
  await image.decode();
  if (!current()) return;
  const surfaces = backdropSurfaces(backdrop, image);
  if (surfaces.length === 0) return;
  page.els.backdrop.replaceChildren(...surfaces);
  // A development trace that the desktop tests read.
  console.log(`marevo mini-backing ${surfaces.length} ${backdrop.style}`);
}

// Shows the backdrop (`enabled`) or hides it. A refresh asks again while it
// is on and keeps the old surfaces until the new ones are ready; a reply
// that arrives after a newer change is dropped.
export function updateMiniBacking(page, enabled, refresh = false) {
  const { backing, els } = page;
  if (enabled === backing.on && !refresh) return;
  backing.on = enabled;
  backing.generation += 1;
  els.backdrop.hidden = !enabled;
  if (!refresh) els.backdrop.replaceChildren();
  if (!enabled) return;
  fillBackdrop(page, backing.generation).catch(() => {});
}

export function refreshMiniBacking(page) {
  if (page.backing.on) updateMiniBacking(page, true, true);
}

// The window's size settles before the backdrop is asked for again.
export function watchBackingResize(page) {
  window.addEventListener('resize', () => {
    clearTimeout(page.backing.resizeTimer);
    page.backing.resizeTimer = setTimeout(() => refreshMiniBacking(page), RESIZE_SETTLE_MS);
  });
}
