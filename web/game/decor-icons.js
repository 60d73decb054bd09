// Small outline drawings of the decor kinds for the panel's list and cards:
// SVG text in a 48 × 48 view, or 80 × 48 with margins at the sides. The
// drawings are fixed here; nothing from outside goes into them.

const OUTLINE = '#35433d';

// kind → [fill, path data]
const ART = Object.freeze({
  seiryu_rock_s: ['#9aa79c', 'M6 40 L11 24 L19 15 L27 19 L31 12 L38 18 L42 40 Z M19 15 L22 27 M31 12 L30 25 M12 33 L20 30 L27 34'],
  vallisneria_tuft: [
    '#8fc59a',
    'M24 41 C20 30 14 22 9 9 C17 16 22 24 24 33 M24 41 C25 28 26 17 24 5 C30 15 29 28 26 41 M24 41 C29 31 34 23 40 13 C37 25 31 34 27 41 M14 41 H34',
  ],
  river_pebbles: [
    '#b9b2a2',
    'M5 38 C5 31 13 29 18 32 C22 35 19 41 12 41 C8 41 5 40 5 38 Z M19 35 C20 28 28 26 32 30 C35 33 32 40 25 40 C21 40 19 38 19 35 Z M31 37 C32 32 39 31 42 35 C44 39 39 41 35 41 C32 41 31 39 31 37 Z',
  ],
  moss_ball: [
    '#6f9d6a',
    'M24 40 C13 40 9 33 10 26 C11 18 17 13 24 13 C31 13 37 18 38 26 C39 33 35 40 24 40 Z M16 22 L18 25 M24 18 L24 21 M31 22 L29 25 M19 31 L21 33 M28 31 L27 34',
  ],
  azalea_driftwood: [
    '#a7865f',
    'M4 41 C9 35 12 30 13 22 C14 15 19 9 24 7 M13 22 C18 27 26 27 31 21 C35 16 38 11 44 9 M31 21 C33 29 38 35 44 41 M20 41 C21 35 24 31 27 29',
  ],
  red_rotala: [
    '#d9707a',
    'M24 42 V8 M17 42 C17 30 15 22 12 14 M31 42 C31 30 33 22 36 14 M24 14 L19 11 M24 14 L29 11 M24 23 L18 20 M24 23 L30 20 M15 24 L10 22 M33 24 L38 22',
  ],
  glass_diffuser: [
    '#cfe7ec',
    'M16 41 H32 M24 41 V27 M15 14 C15 23 19 27 24 27 C29 27 33 23 33 14 Z M19 10 A1.6 1.6 0 1 0 19.1 10 M27 6 A1.4 1.4 0 1 0 27.1 6 M23 3 A1 1 0 1 0 23.1 3',
  ],
  coral_branch: ['#f0a18c', 'M24 42 V26 C24 20 20 17 16 12 M24 30 C28 25 32 22 33 14 M20 20 C16 20 12 17 10 11 M28 24 C33 24 38 21 40 16 M18 42 H30'],
  stone_lantern: ['#c9a25a', 'M17 12 L24 6 L31 12 Z M19 12 H29 V30 H19 Z M21 16 H27 V26 H21 Z M17 30 H31 L29 36 H19 Z M22 36 V41 M26 36 V41 M15 41 H33'],
  glow_crystal: ['#a99cf0', 'M10 41 L14 22 L18 14 L21 24 L20 41 Z M20 41 L23 16 L27 5 L31 17 L30 41 Z M30 41 L32 26 L36 19 L39 28 L38 41 Z M7 41 H41'],
  pearl_clam: [
    '#e9d8c0',
    'M6 33 C10 22 38 22 42 33 Z M6 33 C12 40 36 40 42 33 M6 33 C9 18 17 10 24 10 C31 10 39 18 42 33 M24 31 A4 4 0 1 0 24.1 31 M15 18 L19 30 M33 18 L29 30',
  ],
  cat_jade_statue: [
    '#e6efe6',
    'M14 41 H34 V37 H14 Z M16 37 C14 28 16 21 18 19 L16 10 L21 15 H27 L32 10 L30 19 C32 21 34 28 32 37 M32 24 C35 22 36 18 35 14 M20 24 A1 1 0 1 0 20.1 24 M28 24 A1 1 0 1 0 28.1 24 M22 29 H26',
  ],
});

const FALLBACK = 'vallisneria_tuft';

// → SVG text. A kind without its own drawing (a drawn plant) gets the leaves.
export function decorIcon(kind, wide = false) {
  const [fill, path] = Object.hasOwn(ART, kind) ? ART[kind] : ART[FALLBACK];
  const box = wide ? '-16 0 80 48' : '0 0 48 48';
  const width = wide ? 80 : 48;
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="${box}" width="${width}" height="48" aria-hidden="true">` +
    `<path d="${path}" fill="${fill}" fill-opacity="0.55" stroke="${OUTLINE}" stroke-width="1.55" stroke-linejoin="round" stroke-linecap="round"/>` +
    `</svg>`
  );
}

// The drawing as an image address, for an <img> (no markup is parsed).
export function decorIconUrl(kind, wide = false) {
  return `data:image/svg+xml,${encodeURIComponent(decorIcon(kind, wide))}`;
}
