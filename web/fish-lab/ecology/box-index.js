// An index of the decor's solid boxes, so that a test near one fish looks
// at the few cells around it instead of every cell of every piece.
//
// The boxes come in groups (the cells of one piece). A group is skipped
// when its bounds miss the region; inside it the cells are kept sorted by
// their bottom, so only the layers that reach the region are looked at.
//
// The school indexes its solid list once per decor change and hands each
// fish the boxes near it as a plain array filled through `nearList`. A
// reader of such a list asks `boxesInRegion` for the boxes that may matter
// in the region it can be affected by: the list's own boxes that touch the
// region (grown by a hair), in the list's order. The reader still applies
// its own test to each, so its result is what a full scan gives. For a list
// the index does not know the list itself comes back.
const HAIR = 1e-7;

const registered = new WeakMap();
// The list asked about last and its entry: a fish's tests ask about the
// same near list many times in a row. Forgotten whenever an entry is set.
let lastList = null;
let lastEntry = null;

function registerEntry(list, entry) {
  registered.set(list, entry);
  lastList = null;
  lastEntry = null;
}

function entryOf(list) {
  if (list !== lastList) {
    lastEntry = registered.get(list);
    lastList = list;
  }
  return lastEntry;
}

function groupOf(boxes, start, end) {
  const order = [];
  let x0 = Infinity;
  let y0 = Infinity;
  let z0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  let z1 = -Infinity;
  let tallest = 0;
  for (let i = start; i < end; i++) {
    const b = boxes[i];
    order.push(i);
    x0 = Math.min(x0, b.min.x);
    y0 = Math.min(y0, b.min.y);
    z0 = Math.min(z0, b.min.z);
    x1 = Math.max(x1, b.max.x);
    y1 = Math.max(y1, b.max.y);
    z1 = Math.max(z1, b.max.z);
    tallest = Math.max(tallest, b.max.y - b.min.y);
  }
  order.sort((a, c) => boxes[a].min.y - boxes[c].min.y || a - c);
  const bottoms = Float64Array.from(order, (i) => boxes[i].min.y);
  // The cells' other five sides in layer order, read by the region scan
  // without going through the boxes: min x, max x, max y, min z, max z.
  const sides = new Float64Array(5 * order.length);
  order.forEach((i, k) => sides.set([boxes[i].min.x, boxes[i].max.x, boxes[i].max.y, boxes[i].min.z, boxes[i].max.z], 5 * k));
  const ok = [x0, y0, z0, x1, y1, z1, tallest].every(Number.isFinite);
  return { start, end, x0, y0, z0, x1, y1, z1, tallest, order: Int32Array.from(order), bottoms, sides, ok };
}

// boxes: the Box3 list; groups: [start, end) ranges of it (one per piece).
// Returns the index, registered as covering the whole list.
export function indexBoxes(boxes, groups = [[0, boxes.length]]) {
  const index = {
    boxes,
    groups: groups.filter(([a, b]) => b > a).map(([a, b]) => groupOf(boxes, a, b)),
    member: new Uint32Array(boxes.length),
    serial: 1,
  };
  registerEntry(boxes, { index, serial: 0, ball: null });
  return index;
}

// Registers `list` (empty) as a near list of the index; the returned
// function adds box i of the index to it. Adding must follow the index's
// order. Only the latest near list of an index is answered from it.
export function nearList(index, list) {
  const serial = register(index, list);
  return (i) => {
    index.member[i] = serial;
    list.push(index.boxes[i]);
  };
}

// A new serial for the index, now the list's: the marks of any earlier
// near list of the index no longer count.
function register(index, list) {
  index.serial = (index.serial + 1) >>> 0 || 1;
  const serial = index.serial;
  const entry = registered.get(list);
  if (entry && entry.serial !== 0) {
    entry.index = index;
    entry.serial = serial;
  } else registerEntry(list, { index, serial, ball: null });
  return serial;
}

// Squared distance from p to the nearest point of the box (x0..x1, …).
function gapSq(p, x0, y0, z0, x1, y1, z1) {
  const dx = Math.max(x0 - p.x, 0, p.x - x1);
  const dy = Math.max(y0 - p.y, 0, p.y - y1);
  const dz = Math.max(z0 - p.z, 0, p.z - z1);
  return dx * dx + dy * dy + dz * dz;
}

// Fills `list` with the boxes whose nearest point lies within `reach` of
// p, in index order, and registers it as a near list (whatever it held is
// replaced). A piece entirely out of reach is skipped and one entirely
// within it taken whole; only the pieces in between are looked at box by box.
export function fillNear(index, p, reach, list) {
  const serial = register(index, list);
  const r2 = reach * reach;
  const { boxes, member } = index;
  let n = 0;
  for (let q = 0; q < index.groups.length; q++) {
    const g = index.groups[q];
    let whole = false;
    if (g.ok) {
      if (gapSq(p, g.x0, g.y0, g.z0, g.x1, g.y1, g.z1) > r2) continue;
      const fx = Math.max(Math.abs(g.x0 - p.x), Math.abs(g.x1 - p.x));
      const fy = Math.max(Math.abs(g.y0 - p.y), Math.abs(g.y1 - p.y));
      const fz = Math.max(Math.abs(g.z0 - p.z), Math.abs(g.z1 - p.z));
      whole = fx * fx + fy * fy + fz * fz <= r2;
    }
    for (let i = g.start; i < g.end; i++) {
      const b = boxes[i];
      if (!whole && !(gapSq(p, b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z) <= r2)) continue;
      member[i] = serial;
      list[n++] = b;
    }
  }
  list.length = n;
  return list;
}

// Registers `list` as a near list of the index around p that is answered
// without filling it: a region query on it gives the boxes fillNear(index,
// p, reach) would have kept that touch the region, in the same order (p is
// read now). The list itself holds every box of the index, so a reader
// that walks it instead of asking misses none; it is filled once per index.
// Unlike fillNear's lists it stays answered when another list is registered.
export function nearBall(index, p, reach, list) {
  let entry = registered.get(list);
  if (!entry || entry.index !== index || !entry.ball) {
    list.length = 0;
    for (let i = 0; i < index.boxes.length; i++) list.push(index.boxes[i]);
    entry = { index, serial: 0, ball: { x: 0, y: 0, z: 0, reach: 0, r2: 0 } };
    registerEntry(list, entry);
  }
  const ball = entry.ball;
  ball.x = p.x;
  ball.y = p.y;
  ball.z = p.z;
  ball.reach = reach;
  ball.r2 = reach * reach;
  return list;
}

const inBall = (ball, b) => ball === null || gapSq(ball, b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z) <= ball.r2;

let hits = new Int32Array(256);
let hitCount = 0;

function hit(i) {
  if (hitCount === hits.length) {
    const grown = new Int32Array(hits.length * 2);
    grown.set(hits);
    hits = grown;
  }
  hits[hitCount++] = i;
}

// The boxes of `list` that may touch the region, in list order, in `out`;
// or `list` itself when it is not a live list of an index.
export function boxesInRegion(list, x0, y0, z0, x1, y1, z1, out) {
  setArea(x0, y0, z0, x1, y1, z1, 0);
  return region(list, out, null, false);
}

// The region being asked about and the cut's squared reach, passed in a
// typed array: numbers passed as arguments are boxed when the call is not
// inlined, and these calls are made a few hundred times a frame.
const area = new Float64Array(7);

function setArea(x0, y0, z0, x1, y1, z1, cutR2) {
  area[0] = x0;
  area[1] = y0;
  area[2] = z0;
  area[3] = x1;
  area[4] = y1;
  area[5] = z1;
  area[6] = cutR2;
}

const NONE = Object.freeze([]);

// How many boxes at the front of the list the last query returned are its
// answer (the rest of a reused `out` is left over from earlier queries).
export let found = 0;

// The query in `area`; cut: null, or a point a box's nearest point must
// lie within area[6] of (not on). keep: leave `out`'s length alone (the
// reader reads `found` boxes), so that a reused `out` never gives up its
// elements' store when the count shrinks.
function region(list, out, cut, keep) {
  const entry = list ? entryOf(list) : null;
  const index = entry?.index;
  if (!index || (entry.serial !== 0 && index.serial !== entry.serial)) {
    const whole = list ?? NONE;
    found = whole.length;
    return whole;
  }
  if (Number.isNaN(area[0] + area[1] + area[2] + area[3] + area[4] + area[5])) {
    found = list.length;
    return list;
  }
  const ball = entry.ball;
  if (ball !== null) {
    // Only boxes within the ball's cube can be in it (with a hair to spare
    // for the rounding of the squared test).
    const r = ball.reach + HAIR;
    area[0] = Math.max(area[0], ball.x - r);
    area[1] = Math.max(area[1], ball.y - r);
    area[2] = Math.max(area[2], ball.z - r);
    area[3] = Math.min(area[3], ball.x + r);
    area[4] = Math.min(area[4], ball.y + r);
    area[5] = Math.min(area[5], ball.z + r);
  }
  collect(index, entry.serial, ball, cut);
  // No hits: the shared empty list, so that `out` keeps its elements' store
  // (a length of 0 gives it up, and the next hit would allocate it again).
  found = hitCount;
  if (hitCount === 0) return NONE;
  for (let k = 0; k < hitCount; k++) out[k] = index.boxes[hits[k]];
  // The length setter is a call of its own: only when the count changed.
  if (!keep && out.length !== hitCount) out.length = hitCount;
  return out;
}

// boxesInRegion for the cube of half side `reach` round p, less the boxes
// whose nearest point is reachSq or more away from p. A reader that drops
// those itself gets the same boxes, in the same order, with fewer to look at.
export function boxesNearPoint(list, p, reach, reachSq, out) {
  setArea(p.x - reach, p.y - reach, p.z - reach, p.x + reach, p.y + reach, p.z + reach, reachSq);
  return region(list, out, p, false);
}

// boxesNearPoint, but the answer is the first `found` boxes of the list it
// returns: `out` keeps its length (and its store) from query to query.
export function boxesNearPointKept(list, p, reach, reachSq, out) {
  setArea(p.x - reach, p.y - reach, p.z - reach, p.x + reach, p.y + reach, p.z + reach, reachSq);
  return region(list, out, p, true);
}

// Sorts hits[from, to) ascending (a piece's hits come in layer order).
function sortHits(from, to) {
  for (let a = from + 1; a < to; a++) {
    const v = hits[a];
    let b = a - 1;
    while (b >= from && hits[b] > v) {
      hits[b + 1] = hits[b];
      b--;
    }
    hits[b + 1] = v;
  }
}

// Fills `hits` with the indices, ascending; want: the near list's serial,
// or 0 for every box; ball: null, or the centre and squared reach a box's
// nearest point must lie within; cut: as for region. The region is `area`'s.
function collect(index, want, ball, cut) {
  const x0 = area[0] - HAIR;
  const y0 = area[1] - HAIR;
  const z0 = area[2] - HAIR;
  const x1 = area[3] + HAIR;
  const y1 = area[4] + HAIR;
  const z1 = area[5] + HAIR;
  const cutR2 = area[6];
  const { boxes, member } = index;
  hitCount = 0;
  for (let q = 0; q < index.groups.length; q++) {
    const g = index.groups[q];
    if (!g.ok) {
      // Broken bounds: look at every box of the group.
      for (let i = g.start; i < g.end; i++) if ((want === 0 || member[i] === want) && inBall(ball, boxes[i])) hit(i);
      continue;
    }
    if (g.x0 > x1 || g.x1 < x0 || g.y0 > y1 || g.y1 < y0 || g.z0 > z1 || g.z1 < z0) continue;
    // A piece wholly out of the ball has no box in it.
    if (ball !== null && gapSq(ball, g.x0, g.y0, g.z0, g.x1, g.y1, g.z1) > ball.r2) continue;
    // No cell is nearer the cut's point than the piece's bounds are.
    if (cut !== null && !(gapSq(cut, g.x0, g.y0, g.z0, g.x1, g.y1, g.z1) < cutR2)) continue;
    // First cell whose bottom may reach the region.
    const from = y0 - g.tallest;
    let lo = 0;
    let hi = g.bottoms.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (g.bottoms[mid] < from) lo = mid + 1;
      else hi = mid;
    }
    const first = hitCount;
    const { bottoms, order, sides } = g;
    for (let k = lo; k < bottoms.length && bottoms[k] <= y1; k++) {
      const i = order[k];
      if (want !== 0 && member[i] !== want) continue;
      const o = 5 * k;
      const minX = sides[o];
      const maxX = sides[o + 1];
      const maxY = sides[o + 2];
      const minZ = sides[o + 3];
      const maxZ = sides[o + 4];
      if (!(minX <= x1 && maxX >= x0 && maxY >= y0 && minZ <= z1 && maxZ >= z0)) continue;
      // gapSq written out: a call with six numbers boxes them when not inlined.
      const minY = bottoms[k];
      if (ball !== null) {
        const dx = Math.max(minX - ball.x, 0, ball.x - maxX);
        const dy = Math.max(minY - ball.y, 0, ball.y - maxY);
        const dz = Math.max(minZ - ball.z, 0, ball.z - maxZ);
        if (!(dx * dx + dy * dy + dz * dz <= ball.r2)) continue;
      }
      if (cut !== null) {
        const dx = Math.max(minX - cut.x, 0, cut.x - maxX);
        const dy = Math.max(minY - cut.y, 0, cut.y - maxY);
        const dz = Math.max(minZ - cut.z, 0, cut.z - maxZ);
        if (!(dx * dx + dy * dy + dz * dz < cutR2)) continue;
      }
      hit(i);
    }
    if (hitCount - first > 1) sortHits(first, hitCount);
  }
}
