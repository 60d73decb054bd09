// The pieces of a doodle drawing, each answering SVG markup: the variant's
// swatch inside the body, the species' details, the eyes, the mouth and
// the legendary ornaments. Numbers are fixed so a drawing repeats exactly.
export const OUTLINE = '#141414';
export const OUTLINE_WIDTH = 3.7;
export const HIGHLIGHT = '#fff6dc';

const RAINBOW = Object.freeze(['#ff6b8b', '#ffb84d', '#ffe95c', '#6de38f', '#5fc4ff', '#a98bff']);
const FLAKES = Object.freeze([
  [62, 70],
  [78, 98],
  [96, 62],
  [104, 90],
  [120, 110],
  [126, 70],
  [140, 94],
  [152, 62],
  [160, 104],
  [172, 80],
  [88, 118],
]);

const stroke = (width = 2.6, colour = OUTLINE) => `fill="none" stroke="${colour}" stroke-width="${width}"`;

export function variantSwatch(variant, accent) {
  if (variant === 'heterochromatic') return '<path d="M96 0L150 0L132 166L78 166Z" fill="#18f6ed" opacity="0.8"/>';
  if (variant === 'rainbow') {
    return RAINBOW.map((colour, i) => `<rect x="${54 + i * 22}" y="0" width="22" height="166" fill="${colour}" opacity="0.5"/>`).join('');
  }
  if (variant === 'gilded') {
    return FLAKES.map(([x, y], i) => `<path d="M${x} ${y - 5}L${x + 4} ${y}L${x} ${y + 5}L${x - 4} ${y}Z" fill="${i % 2 ? '#fff1a8' : '#ffe07a'}"/>`).join('');
  }
  return `<path d="M148 0C138 50 138 116 148 166L172 166C162 116 162 50 172 0Z" fill="${accent}" opacity="0.8"/><path d="M154 30C148 66 148 100 154 136" ${stroke(2.4, HIGHLIGHT)}/>`;
}

// Eye bags, koi patches, scales or a few dots.
export function speciesDetails(species, eyes, ink) {
  const type = species.silhouetteType;
  if (type === 'overtime' || type === 'panda') {
    const bag = (x, y, r) =>
      `<path d="M${x - r} ${y + r * 0.9}C${x - r / 2} ${y + r * 1.7} ${x + r / 2} ${y + r * 1.7} ${x + r} ${y + r * 0.9}" ${stroke(3.2, ink)} opacity="0.75"/>`;
    return bag(eyes[0], eyes[1], eyes[2]) + bag(eyes[3], eyes[4], eyes[5]);
  }
  if (type.includes('koi')) {
    return `<path d="M92 54C110 48 128 58 122 74C114 86 94 80 92 54Z" fill="#f0573d" opacity="0.8"/><path d="M140 86C154 80 170 90 164 104C154 112 138 104 140 86Z" fill="#f0573d" opacity="0.75"/>`;
  }
  if (species.rarity !== 'common') {
    const scales = [];
    for (let row = 0; row < 3; row++) {
      for (let col = 0; col < 4; col++) {
        const x = 96 + col * 18 + (row % 2) * 9;
        const y = 70 + row * 14;
        scales.push(`M${x} ${y}C${x + 5} ${y + 6} ${x + 5} ${y + 8} ${x} ${y + 12}`);
      }
    }
    return `<path d="${scales.join('')}" ${stroke(1.4, ink)} opacity="0.45"/>`;
  }
  return [
    [104, 72, 3],
    [122, 96, 2.5],
    [136, 76, 2],
  ]
    .map(([x, y, r]) => `<circle cx="${x}" cy="${y}" r="${r}" fill="${ink}" opacity="0.5"/>`)
    .join('');
}

const STAR = (x, y, r) => {
  const points = [];
  for (let i = 0; i < 10; i++) {
    const a = -Math.PI / 2 + (i * Math.PI) / 5;
    const d = i % 2 ? r * 0.45 : r;
    points.push(`${(x + Math.cos(a) * d).toFixed(1)} ${(y + Math.sin(a) * d).toFixed(1)}`);
  }
  return `M${points.join('L')}Z`;
};

function plainEye(x, y, r, lookUp) {
  const py = lookUp ? y - r * 0.45 : y + r * 0.1;
  const pr = r * 0.5;
  return (
    `<circle cx="${x}" cy="${y}" r="${r}" fill="#ffffff" stroke="${OUTLINE}" stroke-width="2.4"/>` +
    `<circle cx="${x}" cy="${py.toFixed(1)}" r="${pr.toFixed(1)}" fill="${OUTLINE}"/>` +
    `<circle cx="${(x - pr * 0.4).toFixed(1)}" cy="${(py - pr * 0.4).toFixed(1)}" r="${(pr * 0.35).toFixed(1)}" fill="${HIGHLIGHT}"/>`
  );
}

export function eyesMarkup(species, variant, eyes, eyeRoll) {
  const [x1, y1, r1, x2, y2, r2] = eyes;
  if (variant === 'gilded') {
    const lens = (x, y, r) => `<rect x="${x - r * 1.4}" y="${y - r}" width="${r * 2.8}" height="${r * 2}" rx="${r * 0.7}" fill="${OUTLINE}"/>`;
    return (
      lens(x1, y1, r1) +
      lens(x2, y2, r2) +
      `<path d="M${x1 + r1 * 1.4} ${y1 - r1 * 0.4}L${x2 - r2 * 1.4} ${y2 - r2 * 0.4}" ${stroke(2.4)}/>` +
      `<path d="M${x1 - r1 * 0.8} ${y1 - r1 * 0.4}L${x1 - r1 * 0.2} ${y1 - r1 * 0.7}" ${stroke(1.6, HIGHLIGHT)}/>`
    );
  }
  if (variant === 'rainbow' && !eyeRoll) {
    const spiral = `M${x2} ${y2}m0 -1.5a1.5 1.5 0 1 1 -1.5 1.5a3 3 0 1 1 3 3a4.5 4.5 0 1 1 -4.5 -4.5`;
    return (
      `<circle cx="${x1}" cy="${y1}" r="${r1}" fill="#ffffff" stroke="${OUTLINE}" stroke-width="2.4"/><path d="${STAR(x1, y1, r1 * 0.8)}" fill="#ffc93d" stroke="${OUTLINE}" stroke-width="1.2"/>` +
      `<circle cx="${x2}" cy="${y2}" r="${r2}" fill="#ffffff" stroke="${OUTLINE}" stroke-width="2.4"/><path d="${spiral}" ${stroke(1.6)}/>`
    );
  }
  const lookUp = eyeRoll === true || species.silhouetteType === 'question';
  return plainEye(x1, y1, r1, lookUp) + plainEye(x2, y2, r2, lookUp);
}

// The mouth sits below and ahead of the first eye.
export function mouthMarkup(type, eyes, facingRight) {
  const dir = facingRight ? 1 : -1;
  const x = eyes[0] + dir * eyes[2] * 1.8;
  const y = eyes[1] + eyes[2] * 1.9;
  if (type === 'smirk') return '';
  if (type === 'bubble') return `<circle cx="${x}" cy="${y}" r="3.6" ${stroke(2.2)}/><circle cx="${x + dir * 10}" cy="${y - 10}" r="3" ${stroke(1.6)}/>`;
  if (type === 'goldfish') return `<ellipse cx="${x}" cy="${y}" rx="3.4" ry="4.4" fill="#e2566c" stroke="${OUTLINE}" stroke-width="2"/>`;
  if (type === 'puffer') return `<path d="M${x - 5} ${y}L${x + 5} ${y}" ${stroke(2.6)}/>`;
  return `<path d="M${x - 5} ${y - 1}C${x - 2} ${y + 3} ${x + 2} ${y + 3} ${x + 5} ${y - 1}" ${stroke(2.2)}/>`;
}

// Sixteen small stars and dots on an ellipse around the fish.
export function ornamentsMarkup(palette) {
  const items = [];
  for (let i = 0; i < 16; i++) {
    const a = (i * Math.PI * 2) / 16;
    const x = 120 + Math.cos(a) * 110;
    const y = 83 + Math.sin(a) * 72;
    const colour = palette[i % palette.length];
    items.push(
      i % 2
        ? `<circle cx="${x.toFixed(1)}" cy="${y.toFixed(1)}" r="2.4" fill="${colour}"/>`
        : `<path d="${STAR(x, y, 5)}" fill="${colour}" stroke="${OUTLINE}" stroke-width="1"/>`,
    );
  }
  return items.join('');
}

// A sparkle in each corner of the card.
export function cornerSparkles() {
  const sparkle = (x, y) =>
    `<path d="M${x} ${y - 8}L${x + 2} ${y - 2}L${x + 8} ${y}L${x + 2} ${y + 2}L${x} ${y + 8}L${x - 2} ${y + 2}L${x - 8} ${y}L${x - 2} ${y - 2}Z" fill="${HIGHLIGHT}" stroke="${OUTLINE}" stroke-width="1"/>`;
  return sparkle(14, 14) + sparkle(226, 14) + sparkle(14, 152) + sparkle(226, 152);
}
