// The two levels of detail: a hero bottle for spotlight and cabinet, a
// thumb for the board's small pictures.
export const QUALITIES = Object.freeze({
  hero: Object.freeze({ segments: 80, particles: 1 }),
  thumb: Object.freeze({ segments: 40, particles: 0.52 }),
});

export function qualityOf(name) {
  return name === 'thumb' ? 'thumb' : 'hero';
}
