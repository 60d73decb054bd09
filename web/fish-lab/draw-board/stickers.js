// Stickers: small pictures stamped at the pressed point in their own
// colours, committed at once as free paint. The sparkle eyes of a fish are
// also remembered as eye ellipses, which the tank makes blink.
import { STICKER_STAMPS } from '../draw-model.js';
import { commitStroke, regionCells, wholeBoard } from './candidate.js';
import { MAX_EYES } from './board-context.js';

const DARK = '#1b1f2a';
export const STICKER_IDS = Object.freeze(STICKER_STAMPS.map((stamp) => stamp.id));

export function stickerScale(size) {
  return Math.max(0.75, (size * 2) / 10);
}

// The eye ellipses a sparkle-eye sticker adds at (x, y) with scale s.
export function sparkleEyes(x, y, s) {
  return [-1, 1].map((side) => ({ x: x + side * 9 * s, y, rx: 4.8 * s, ry: 6.2 * s }));
}

function circle(g, x, y, r, colour) {
  g.fillStyle = colour;
  g.beginPath();
  g.arc(x, y, r, 0, Math.PI * 2);
  g.fill();
}

function oval(g, x, y, rx, ry, colour) {
  g.fillStyle = colour;
  g.beginPath();
  g.ellipse(x, y, rx, ry, 0, 0, Math.PI * 2);
  g.fill();
}

function polygon(g, points, colour) {
  g.fillStyle = colour;
  g.beginPath();
  points.forEach(([x, y], i) => (i === 0 ? g.moveTo(x, y) : g.lineTo(x, y)));
  g.closePath();
  g.fill();
}

function starPoints(points, outer, inner) {
  const out = [];
  for (let i = 0; i < points * 2; i++) {
    const r = i % 2 === 0 ? outer : inner;
    const angle = -Math.PI / 2 + (i * Math.PI) / points;
    out.push([Math.cos(angle) * r, Math.sin(angle) * r]);
  }
  return out;
}

// Each picture drawn around (0, 0) in design units.
const PICTURES = Object.freeze({
  dot(g) {
    for (const x of [-9, 9]) circle(g, x, 0, 4, DARK);
  },
  smile(g) {
    g.strokeStyle = DARK;
    g.lineWidth = 2.2;
    g.lineCap = 'round';
    for (const x of [-9, 9]) {
      g.beginPath();
      g.arc(x, 1.5, 4, Math.PI * 1.1, Math.PI * 1.9);
      g.stroke();
    }
  },
  angry(g) {
    g.strokeStyle = DARK;
    g.lineWidth = 2.2;
    g.lineCap = 'round';
    for (const side of [-1, 1]) {
      circle(g, side * 9, 1, 3.6, DARK);
      g.beginPath();
      g.moveTo(side * 13.5, -6.5);
      g.lineTo(side * 4.5, -3.5);
      g.stroke();
    }
  },
  blush(g) {
    for (const x of [-9, 9]) oval(g, x, 0, 5.5, 3.2, 'rgba(249, 168, 212, 0.85)');
  },
  'sparkle-eye'(g) {
    for (const x of [-9, 9]) {
      oval(g, x, 0, 4.8, 6.2, DARK);
      circle(g, x - 1.6, -2.4, 1.8, '#ffffff');
      circle(g, x + 1.5, 2.2, 1, '#9fdcff');
    }
  },
  crown(g) {
    polygon(
      g,
      [
        [-10, 5],
        [-10, -5],
        [-5, 0],
        [0, -8],
        [5, 0],
        [10, -5],
        [10, 5],
      ],
      '#facc15',
    );
    circle(g, 0, -8, 1.6, '#f472b6');
  },
  sunglasses(g) {
    g.fillStyle = DARK;
    g.fillRect(-15, -4, 11, 7);
    g.fillRect(4, -4, 11, 7);
    g.fillRect(-4, -3, 8, 1.8);
    g.fillStyle = 'rgba(255, 255, 255, 0.5)';
    g.fillRect(-13, -3, 3, 2);
    g.fillRect(6, -3, 3, 2);
  },
  bow(g) {
    polygon(
      g,
      [
        [0, 0],
        [-10, -6],
        [-10, 6],
      ],
      '#f472b6',
    );
    polygon(
      g,
      [
        [0, 0],
        [10, -6],
        [10, 6],
      ],
      '#f472b6',
    );
    circle(g, 0, 0, 2.6, '#db2777');
  },
  star(g) {
    polygon(g, starPoints(5, 9, 4), '#facc15');
  },
  heart(g) {
    g.fillStyle = '#f472b6';
    g.beginPath();
    g.moveTo(0, 8);
    g.bezierCurveTo(-12, 0, -8, -10, 0, -4);
    g.bezierCurveTo(8, -10, 12, 0, 0, 8);
    g.fill();
  },
  bubbles(g) {
    g.strokeStyle = '#7dd3fc';
    g.lineWidth = 1.4;
    for (const [x, y, r] of [
      [-4, 6, 4],
      [3, -2, 3],
      [-1, -9, 2],
    ]) {
      g.beginPath();
      g.arc(x, y, r, 0, Math.PI * 2);
      g.stroke();
    }
  },
});

export function isSticker(tool) {
  return Object.hasOwn(PICTURES, tool);
}

export function stampAt(ctx, composite, id, point) {
  const picture = PICTURES[id];
  if (!picture) return false;
  const s = stickerScale(ctx.settings.size);
  const g = composite.stroke.g;
  g.clearRect(0, 0, ctx.W, ctx.H);
  g.save();
  g.translate(point.x, point.y);
  g.scale(s, s);
  picture(g);
  g.restore();
  const opacity = ctx.settings.opacity / 100;
  const cells = regionCells(g, wholeBoard(ctx.W, ctx.H));
  return commitStroke(ctx, composite, cells, { index: 0, opacity }, () => {
    if (id === 'sparkle-eye' && ctx.mode === 'fish') ctx.setEyes([...ctx.eyes, ...sparkleEyes(point.x, point.y, s)].slice(-MAX_EYES));
  });
}
