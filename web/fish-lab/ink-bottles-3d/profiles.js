// The silhouette of every bottle kind: a radius-by-height outline of the
// glass (bottom to lip, heights rising), where the liquid may reach, and
// the fittings around it. Units are tank units, the bottle standing on
// y = 0. Pure data and sampling, runs in node.

// Fittings: ring (torus), band (short open tube), cap (closed, tapered
// cylinder), gem (faceted stone), all in one of the metals or materials.
const ring = (y, r, tube, material) => ({ type: 'ring', y, r, h: tube, material });
const band = (y, r, h, material) => ({ type: 'band', y, r, h, material });
const cap = (y, r, h, material, taper = 0.9) => ({ type: 'cap', y, r, h, material, taper });
const gem = (y, r, material) => ({ type: 'gem', y, r, h: r, material });

const profile = (points, { base = 0.05, fillTop, facets = 0, ornaments = [] }) => Object.freeze({ points, base, fillTop, facets, ornaments });

export const PROFILES = Object.freeze({
  // Tier 1: a squat apothecary jar with a cork.
  1: profile(
    [
      [0, 0],
      [0.42, 0.0],
      [0.5, 0.08],
      [0.54, 0.35],
      [0.52, 0.7],
      [0.4, 0.86],
      [0.2, 0.95],
      [0.19, 1.1],
      [0.23, 1.14],
    ],
    { fillTop: 0.82, ornaments: [cap(1.12, 0.2, 0.18, 'cork'), band(0.99, 0.21, 0.05, 'silver')] },
  ),
  // Tier 2: a tall flask with a rubber stopper.
  2: profile(
    [
      [0, 0],
      [0.36, 0],
      [0.44, 0.1],
      [0.46, 0.7],
      [0.4, 1.0],
      [0.2, 1.18],
      [0.17, 1.36],
      [0.21, 1.4],
    ],
    { fillTop: 1.02, ornaments: [cap(1.38, 0.18, 0.16, 'rubber'), ring(1.24, 0.19, 0.025, 'pewter')] },
  ),
  '3-orb': profile(
    [
      [0, 0],
      [0.24, 0],
      [0.44, 0.12],
      [0.56, 0.46],
      [0.5, 0.82],
      [0.3, 1.02],
      [0.16, 1.1],
      [0.15, 1.28],
      [0.19, 1.31],
    ],
    { fillTop: 0.9, ornaments: [cap(1.3, 0.17, 0.16, 'gold'), ring(1.12, 0.17, 0.025, 'gold')] },
  ),
  '3-swan': profile(
    [
      [0, 0],
      [0.3, 0],
      [0.46, 0.14],
      [0.48, 0.44],
      [0.34, 0.68],
      [0.16, 0.86],
      [0.11, 1.16],
      [0.13, 1.44],
      [0.17, 1.47],
    ],
    { fillTop: 0.66, ornaments: [cap(1.46, 0.14, 0.16, 'gold'), ring(0.88, 0.17, 0.022, 'gold')] },
  ),
  '3-double': profile(
    [
      [0, 0],
      [0.3, 0],
      [0.44, 0.16],
      [0.42, 0.44],
      [0.26, 0.6],
      [0.36, 0.78],
      [0.34, 1.0],
      [0.16, 1.14],
      [0.15, 1.3],
      [0.19, 1.33],
    ],
    { fillTop: 1.0, ornaments: [cap(1.32, 0.17, 0.15, 'gold'), ring(0.6, 0.27, 0.03, 'gold')] },
  ),
  '3-diamond': profile(
    [
      [0, 0],
      [0.12, 0],
      [0.5, 0.48],
      [0.3, 0.9],
      [0.15, 1.02],
      [0.15, 1.2],
      [0.19, 1.23],
    ],
    { fillTop: 0.84, facets: 8, ornaments: [cap(1.22, 0.17, 0.14, 'gold'), gem(1.38, 0.09, 'crystal')] },
  ),
  // Tier 4: a perfume flacon with a silver collar and a crystal stopper.
  4: profile(
    [
      [0, 0],
      [0.4, 0],
      [0.5, 0.1],
      [0.52, 0.56],
      [0.44, 0.76],
      [0.2, 0.86],
      [0.16, 1.02],
      [0.2, 1.05],
    ],
    { fillTop: 0.74, ornaments: [band(0.95, 0.18, 0.09, 'silver'), gem(1.2, 0.16, 'crystal')] },
  ),
  sakura: profile(
    [
      [0, 0],
      [0.3, 0],
      [0.5, 0.18],
      [0.56, 0.5],
      [0.46, 0.84],
      [0.22, 1.02],
      [0.17, 1.22],
      [0.21, 1.25],
    ],
    { fillTop: 0.88, ornaments: [cap(1.24, 0.19, 0.16, 'gold'), ring(1.06, 0.2, 0.03, 'gold'), gem(1.44, 0.08, 'crystal')] },
  ),
  bubble: profile(
    [
      [0, 0],
      [0.2, 0],
      [0.46, 0.12],
      [0.6, 0.5],
      [0.52, 0.9],
      [0.26, 1.08],
      [0.16, 1.16],
      [0.16, 1.3],
      [0.2, 1.33],
    ],
    { fillTop: 0.96, ornaments: [cap(1.32, 0.18, 0.14, 'silver'), gem(1.56, 0.13, 'crystal')] },
  ),
  coin: profile(
    [
      [0, 0],
      [0.44, 0],
      [0.54, 0.1],
      [0.56, 0.62],
      [0.46, 0.82],
      [0.22, 0.92],
      [0.18, 1.08],
      [0.22, 1.11],
    ],
    { fillTop: 0.8, ornaments: [cap(1.1, 0.21, 0.16, 'gold'), band(0.5, 0.57, 0.1, 'gold'), ring(0.96, 0.2, 0.03, 'gold')] },
  ),
  firefly: profile(
    [
      [0, 0],
      [0.34, 0],
      [0.46, 0.12],
      [0.48, 0.8],
      [0.4, 0.96],
      [0.18, 1.06],
      [0.16, 1.22],
      [0.2, 1.25],
    ],
    { fillTop: 0.9, ornaments: [cap(1.24, 0.19, 0.18, 'pewter'), ring(0.14, 0.47, 0.03, 'pewter'), ring(0.92, 0.44, 0.03, 'pewter')] },
  ),
  soulflame: profile(
    [
      [0, 0],
      [0.36, 0],
      [0.54, 0.16],
      [0.6, 0.5],
      [0.5, 0.86],
      [0.24, 1.04],
      [0.2, 1.18],
      [0.27, 1.24],
    ],
    { fillTop: 0.92, ornaments: [ring(1.22, 0.26, 0.035, 'gold'), ring(0.06, 0.4, 0.035, 'gold')] },
  ),
  thunder: profile(
    [
      [0, 0],
      [0.3, 0],
      [0.46, 0.2],
      [0.5, 0.9],
      [0.36, 1.12],
      [0.18, 1.2],
      [0.16, 1.42],
      [0.2, 1.45],
    ],
    { fillTop: 1.06, facets: 6, ornaments: [cap(1.44, 0.18, 0.18, 'silver'), gem(1.66, 0.1, 'crystal'), ring(0.56, 0.5, 0.03, 'silver')] },
  ),
  ice: profile(
    [
      [0, 0],
      [0.2, 0],
      [0.5, 0.3],
      [0.52, 0.8],
      [0.3, 1.1],
      [0.16, 1.22],
      [0.16, 1.38],
      [0.2, 1.41],
    ],
    { fillTop: 0.98, facets: 7, ornaments: [cap(1.4, 0.18, 0.14, 'silver'), gem(1.6, 0.14, 'crystal')] },
  ),
  prism: profile(
    [
      [0, 0],
      [0.14, 0],
      [0.62, 0.7],
      [0.42, 1.26],
      [0.18, 1.4],
      [0.16, 1.56],
      [0.2, 1.6],
    ],
    { fillTop: 1.12, facets: 6, ornaments: [cap(1.58, 0.18, 0.16, 'gold'), gem(1.84, 0.18, 'crystal'), ring(0.7, 0.62, 0.03, 'gold')] },
  ),
  nebula: profile(
    [
      [0, 0],
      [0.3, 0],
      [0.52, 0.2],
      [0.62, 0.62],
      [0.54, 1.0],
      [0.26, 1.22],
      [0.18, 1.3],
      [0.18, 1.48],
      [0.22, 1.51],
    ],
    { fillTop: 1.06, ornaments: [cap(1.5, 0.2, 0.16, 'gold'), ring(0.62, 0.66, 0.025, 'gold'), gem(1.72, 0.12, 'crystal')] },
  ),
});

// The glass radius at height y (the outline's heights rise; between two
// points the radius is linear).
export function radiusAt(points, y) {
  if (y <= points[0][1]) return points[0][0];
  for (let k = 1; k < points.length; k++) {
    const [r0, y0] = points[k - 1];
    const [r1, y1] = points[k];
    if (y <= y1) return y1 === y0 ? Math.max(r0, r1) : r0 + ((r1 - r0) * (y - y0)) / (y1 - y0);
  }
  return points.at(-1)[0];
}

// The outline smoothed: each corner rounded by a quadratic blend of its
// neighbours, `steps` samples a span. Ends are kept.
export function smoothOutline(points, steps = 4) {
  const out = [points[0]];
  for (let k = 1; k < points.length - 1; k++) {
    const a = mid(points[k - 1], points[k]);
    const b = mid(points[k], points[k + 1]);
    for (let s = 0; s < steps; s++) {
      const t = s / steps;
      const u = 1 - t;
      out.push([u * u * a[0] + 2 * u * t * points[k][0] + t * t * b[0], u * u * a[1] + 2 * u * t * points[k][1] + t * t * b[1]]);
    }
  }
  out.push(points.at(-1));
  return out;
}

const mid = (p, q) => [(p[0] + q[0]) / 2, (p[1] + q[1]) / 2];

// The liquid's outline between floor and surface at `inset` of the glass
// radius: rings at the outline's own heights in between, and a meniscus
// (the last ring pulled up a little at the wall).
export function liquidOutline(points, floor, surface, inset = 0.92) {
  const smooth = smoothOutline(points);
  const out = [
    [0, floor],
    [inset * radiusAt(smooth, floor), floor],
  ];
  for (const [, y] of smooth) if (y > floor + 0.01 && y < surface - 0.01) out.push([inset * radiusAt(smooth, y), y]);
  const top = inset * radiusAt(smooth, surface);
  const lip = Math.min(0.018, (surface - floor) * 0.25);
  out.push([top, surface + lip], [top * 0.9, surface], [0, surface]);
  return out;
}

// Height and widest radius of a kind's glass with its fittings.
export function profileExtent(p) {
  let height = p.points.at(-1)[1];
  let radius = 0;
  for (const [r] of p.points) radius = Math.max(radius, r);
  for (const o of p.ornaments) {
    height = Math.max(height, o.y + o.h);
    radius = Math.max(radius, o.r + (o.type === 'ring' ? o.h : 0));
  }
  return { height, width: 2 * radius };
}
