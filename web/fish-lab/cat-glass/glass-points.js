// Starting a bout: which fish go to the glass on the cat's side, and the
// point on the glass each one pecks at.
import * as THREE from 'three';
import { RIGHT_PAW, validCatRect } from './rules.js';

const FRONT_LANES = 12;
const RIGHT_ROWS = 25;
const RIGHT_HEIGHTS = 37;
const BISECTIONS = 12;

const v = (x, y, z) => new THREE.Vector3(x, y, z);
const clamp = (x, lo, hi) => Math.min(hi, Math.max(lo, x));
const limit = (x, a, b) => clamp(x, Math.min(a, b), Math.max(a, b));
const boxesOf = (school) => (school.obstacles ?? []).map((o) => o?.box).filter((b) => b?.min && b?.max);

export const eligible = (fish) => !!fish && !fish.jelly && !(fish.escapeTimer > 0);
const isRare = (fish) => (fish.rarity ?? 'common') !== 'common';
export const marginOf = (fish) => 0.16 + 0.2 * (Number.isFinite(fish.length) ? fish.length : 0.5);

// The tank's walls as the screen sees them: +1 when the −x wall shows left
// of the +x wall.
function wallDirection(geo, project) {
  const mid = (geo.bounds.minY + geo.bounds.maxY) / 2;
  const a = project(v(-geo.halfWidth, mid, 0));
  const b = project(v(geo.halfWidth, mid, 0));
  return a && b && a[0] > b[0] ? -1 : 1;
}

function headingFor(side, dir) {
  if (side === 'bottom' || side === 'front-right') return v(0, 0, 1);
  return side === 'left' ? v(-dir, 0, 0) : v(dir, 0, 0);
}

function boxDistance(box, p) {
  const dx = Math.max(box.min.x - p.x, 0, p.x - box.max.x);
  const dy = Math.max(box.min.y - p.y, 0, p.y - box.max.y);
  const dz = Math.max(box.min.z - p.z, 0, p.z - box.max.z);
  return Math.hypot(dx, dy, dz);
}

const overlaps = (lo, hi, a, b) => hi >= Math.min(a, b) && lo <= Math.max(a, b);

// The goal a fish holds at: back from the glass along the heading.
export const goalFor = (point, heading, margin) => point.clone().addScaledVector(heading, -(0.18 + margin));

function clearOfDecor(point, ctx, margin) {
  const goal = goalFor(point, ctx.heading, margin);
  for (const box of ctx.boxes) {
    if (boxDistance(box, goal) < 0.24 + margin) return false;
    const atXY = point.x >= box.min.x && point.x <= box.max.x && point.y >= box.min.y && point.y <= box.max.y;
    if (ctx.frontPane && atXY && overlaps(box.min.z, box.max.z, goal.z, point.z)) return false;
    const atYZ = point.y >= box.min.y && point.y <= box.max.y && point.z >= box.min.z && point.z <= box.max.z;
    if (ctx.side === 'right' && atYZ && overlaps(box.min.x, box.max.x, goal.x, point.x)) return false;
  }
  return true;
}

// Many fish share a length, so a point's decor test is kept per margin.
function cached(ctx, name, point, margin, test) {
  let byMargin = ctx.cache.get(point);
  if (!byMargin) ctx.cache.set(point, (byMargin = new Map()));
  const key = name + margin;
  let known = byMargin.get(key);
  if (known === undefined) byMargin.set(key, (known = test(point, ctx, margin)));
  return known;
}

function usable(point, ctx, margin, taken) {
  const spacing = ctx.side === 'right' ? 0.27 : 0.11;
  if (!taken.every((p) => p.distanceTo(point) > spacing)) return false;
  return cached(ctx, 'clear', point, margin, clearOfDecor);
}

// A lead-in 0.75 behind the goal that is clear of the decor.
function clearLeadIn(point, ctx, margin) {
  const goal = goalFor(point, ctx.heading, margin);
  const lead = goal.clone().addScaledVector(ctx.heading, -0.75);
  return ctx.boxes.every((box) => {
    if (boxDistance(box, lead) < margin) return false;
    const atYZ = lead.y >= box.min.y && lead.y <= box.max.y && lead.z >= box.min.z && lead.z <= box.max.z;
    return !(atYZ && overlaps(box.min.x, box.max.x, lead.x, point.x));
  });
}

const onPage = (s) => !!s && s[0] >= 0 && s[0] <= 1 && s[1] >= 0 && s[1] <= 1;

// ---------------------------------------------------------------- front pane

function frontAims(ctx) {
  const [cx, cy, cw, ch] = ctx.rect;
  const aims = [];
  for (let lane = 0; lane < FRONT_LANES; lane++) {
    aims.push(
      ctx.catCorner
        ? [cx + cw * (0.29 - 0.045 * lane), cy + ch * (0.57 + 0.08 * (lane % 2))]
        : [cx + 0.5 * cw - 0.7 * cw * (0.81 + 0.105 * lane), cy + ch * (0.14 + 0.11 * (lane % 2))],
    );
  }
  return aims;
}

function frontLanes(ctx) {
  const b = ctx.bounds;
  const span = b.maxX - b.minX;
  const h = b.maxY - b.minY;
  return frontAims(ctx).map((aim, lane) => {
    const p = ctx.unprojectFront(aim);
    if (!p || !Number.isFinite(p.x) || !Number.isFinite(p.y)) return null;
    const x = lane < 4 ? limit(p.x, ctx.dir * 0.12 * span, ctx.dir * 0.43 * span) : limit(p.x, ctx.dir * -0.44 * span, ctx.dir * 0.43 * span);
    return v(x, clamp(p.y, b.minY + 0.24, b.minY + 0.36 * h), ctx.halfDepth);
  });
}

function aboveDecor(ctx, lanes, aims) {
  const b = ctx.bounds;
  const h = b.maxY - b.minY;
  const [cx, cy, cw, ch] = ctx.rect;
  const first = aims[0];
  const x0 = Math.max(0, cx - 0.72 * cw);
  const x1 = Math.min(1, first[0] + 0.06 * cw);
  const y0 = Math.max(0, cy - 0.2 * ch);
  const out = [];
  for (const lane of lanes) {
    if (!lane) continue;
    let top = -Infinity;
    for (const box of ctx.boxes) if (box.min.x - 0.4 <= lane.x && box.max.x + 0.4 >= lane.x) top = Math.max(top, box.max.y);
    if (!Number.isFinite(top)) continue;
    for (const lift of [0.2, 0.38, 0.58]) {
      const p = v(lane.x, Math.min(top + lift, b.minY + 0.62 * h), ctx.halfDepth);
      const s = ctx.project(p);
      if (s && s[0] >= x0 && s[0] <= x1 && s[1] >= y0 && s[1] <= first[1]) out.push(p);
    }
  }
  return out;
}

function frontGrid(ctx, aim) {
  const b = ctx.bounds;
  const out = [];
  for (let i = 0; i < 41; i++) {
    for (let j = 0; j < 29; j++) {
      const p = v(b.minX + 0.16 + ((b.maxX - b.minX - 0.32) * i) / 40, b.minY + 0.24 + ((b.maxY - b.minY - 0.48) * j) / 28, ctx.halfDepth);
      const s = ctx.project(p);
      if (s) out.push({ p, d: Math.hypot(s[0] - aim[0], s[1] - aim[1]) });
    }
  }
  return out.sort((a, c) => a.d - c.d).map((e) => e.p);
}

function frontPoint(fish, i, ctx, taken, lazy) {
  const margin = marginOf(fish);
  const ok = (p) => p && usable(p, ctx, margin, taken);
  if (ctx.catCorner && isRare(fish)) {
    let best = null;
    let cost = Infinity;
    for (const p of lazy.lanes.slice(0, 4)) {
      if (!ok(p)) continue;
      const c = fish.head.distanceToSquared(goalFor(p, ctx.heading, margin));
      if (c < cost) [best, cost] = [p, c];
    }
    if (best) return best;
  }
  for (let k = i; k < FRONT_LANES; k++) if (ok(lazy.lanes[k])) return lazy.lanes[k];
  for (const p of lazy.above()) if (ok(p)) return p;
  for (const p of lazy.grid()) if (ok(p)) return p;
  return null;
}

// ---------------------------------------------------------------- right wall

function rightAim(ctx, group) {
  if (ctx.catCorner && !ctx.mock) return group ? 0.56 : 0.6;
  return ctx.catCorner && group ? 0.65 : 0.61;
}

function rightCandidates(ctx, aim) {
  const b = ctx.bounds;
  const [cx, cy, cw, ch] = ctx.rect;
  const x = ctx.heading.x * ctx.halfWidth;
  const lo = Math.min(b.maxY - 0.45, b.minY + 0.75);
  const hi = b.maxY - 0.22;
  const aimY = cy + ch * aim;
  const pawX0 = cx + cw * RIGHT_PAW.x0 + 0.012;
  const pawX1 = cx + cw * RIGHT_PAW.x1 - 0.012;
  const pawCentre = [cx + (cw * (RIGHT_PAW.x0 + RIGHT_PAW.x1)) / 2, cy + 0.36 * ch];
  const bandY0 = cy + ch * RIGHT_PAW.y0;
  const bandY1 = cy + ch * RIGHT_PAW.y1;
  const out = [];
  const consider = (p) => {
    const s = ctx.project(p);
    if (!onPage(s)) return;
    const calibrated = ctx.catCorner && s[0] >= pawX0 && s[0] <= pawX1;
    const outside = Math.max(0, bandY0 - s[1], s[1] - bandY1);
    const score = 12 * outside + 3 * Math.abs(s[1] - aimY) + 0.42 * (1 - s[0]);
    const paw = Math.hypot((s[0] - pawCentre[0]) * ctx.aspect, s[1] - pawCentre[1]);
    out.push({ p, s, calibrated, score, paw });
  };
  for (let r = 0; r < RIGHT_ROWS; r++) {
    const z = b.minZ + 0.26 + ((b.maxZ - b.minZ - 0.52) * r) / (RIGHT_ROWS - 1);
    // The height whose projection meets the aim line; screen y falls as y rises.
    let a = lo;
    let c = hi;
    for (let k = 0; k < BISECTIONS; k++) {
      const m = (a + c) / 2;
      const s = ctx.project(v(x, m, z));
      if (!s) break;
      if (s[1] > aimY) a = m;
      else c = m;
    }
    consider(v(x, (a + c) / 2, z));
    for (let k = 0; k < RIGHT_HEIGHTS; k++) consider(v(x, lo + ((hi - lo) * k) / (RIGHT_HEIGHTS - 1), z));
  }
  return out;
}

function rightOrder(fish, cands, ctx, solo, relaxed) {
  const shared = (name, by) => (ctx.orders[name] ??= [...cands].sort(by));
  if (relaxed) return shared('paw', (a, c) => a.paw - c.paw);
  if (!solo) return shared('score', (a, c) => a.score - c.score);
  const rare = isRare(fish);
  const key = (e) => (rare || e.calibrated ? e.score - 0.38 * e.p.z : e.score + 0.48 * Math.abs(e.p.z - fish.head.z)) - 0.28 * e.p.y;
  return cands
    .map((e) => ({ e, k: key(e) }))
    .sort((a, c) => a.k - c.k)
    .map((x) => x.e);
}

// The first six usable points in order, those with a clear lead-in
// preferred; the fish takes one of them at random.
function rightPoint(fish, ctx, taken, cands, solo, relaxed) {
  const margin = marginOf(fish);
  const pool = relaxed || !ctx.catCorner ? cands : (ctx.orders.calibrated ??= cands.filter((e) => e.calibrated));
  const any = [];
  const clear = [];
  for (const e of rightOrder(fish, pool, ctx, solo, relaxed)) {
    if (!usable(e.p, ctx, margin, taken)) continue;
    if (any.length < 6) any.push(e);
    if (cached(ctx, 'lead', e.p, margin, clearLeadIn)) clear.push(e);
    if (clear.length === 6) break;
  }
  const from = clear.length ? clear : any;
  if (!from.length) return null;
  return from[Math.min(from.length - 1, Math.floor(ctx.random() * from.length))].p;
}

// ---------------------------------------------------------------- the bout

function approachSpeed(ctx) {
  if (ctx.side === 'right') return ctx.catCorner && !ctx.mock ? 2.75 : 2.15;
  if (ctx.side === 'front-right') return ctx.catCorner ? 1.95 : 1.55;
  return 1.06;
}

function candidatesOf(school, heading) {
  const all = school.fish.filter(eligible);
  const common = all.filter((f) => f.small && !isRare(f));
  const list = common.length ? common : all.filter((f) => !common.includes(f));
  const along = (f) => f.head.dot(heading);
  list.sort((a, b) => (b.schooling ? 1 : 0) - (a.schooling ? 1 : 0) || along(b) - along(a));
  return { list, common: common.length > 0 };
}

// The glass service a chosen fish follows.
function service(point, goal, ctx) {
  return {
    kind: 'GLASS',
    target: goal.clone(),
    heading: ctx.heading.clone(),
    hold: false,
    stationary: false,
    approachSpeed: approachSpeed(ctx),
    frontApproach: ctx.side === 'front-right' && ctx.catCorner,
    rightApproach: ctx.side === 'right',
    pane: ctx.pane,
    bob: 0,
    peckPitch: 0,
    peckSpeed: 0,
    wag: 0,
    flinch: 0,
  };
}

// The chosen fish with their points, or null when no fish can go.
// env: {school, side, rect, mock, geometry, project, unprojectFront, random}.
export function chooseBout(env) {
  const geo = env.geometry();
  if (!geo?.bounds || !validCatRect(env.rect)) return null;
  const dir = wallDirection(geo, env.project);
  const heading = headingFor(env.side, dir);
  const { list, common } = candidatesOf(env.school, heading);
  if (!list.length) return null;
  const size = common ? Math.min(list.length, 2 + Math.floor(env.random() * 3)) : 1;
  const ctx = {
    side: env.side,
    rect: env.rect,
    mock: env.mock,
    catCorner: !!geo.catCorner,
    aspect: Number.isFinite(geo.aspect) && geo.aspect > 0 ? geo.aspect : 1,
    bounds: geo.bounds,
    halfWidth: geo.halfWidth,
    halfDepth: geo.halfDepth,
    heading,
    dir,
    common,
    frontPane: env.side === 'front-right' || env.side === 'bottom',
    pane: env.side === 'right' ? (dir > 0 ? 'maxX' : 'minX') : env.side === 'left' ? (dir > 0 ? 'minX' : 'maxX') : 'maxZ',
    boxes: boxesOf(env.school),
    project: env.project,
    unprojectFront: env.unprojectFront,
    random: env.random,
    cache: new Map(),
    orders: {},
  };
  const rightCands = ctx.side === 'right' ? rightCandidates(ctx, rightAim(ctx, size > 1)) : null;
  const pick = (relaxed, most) => {
    const members = [];
    const taken = [];
    let lazy = null;
    ctx.orders = {};
    if (ctx.side === 'front-right') {
      const lanes = frontLanes(ctx);
      const aims = frontAims(ctx);
      let above = null;
      let grid = null;
      lazy = { lanes, above: () => (above ??= aboveDecor(ctx, lanes, aims)), grid: () => (grid ??= frontGrid(ctx, aims[0])) };
    }
    for (const fish of list) {
      if (members.length >= most) break;
      const i = members.length;
      const b = ctx.bounds;
      let point = null;
      if (ctx.side === 'bottom') {
        point = v((i - (size - 1) / 2) * 0.65, b.minY + 0.64, ctx.halfDepth);
        if (!usable(point, ctx, marginOf(fish), taken)) point = null;
      } else if (ctx.side === 'left') {
        point = v(heading.x * ctx.halfWidth, b.minY + (b.maxY - b.minY) * (0.38 + 0.12 * i), (b.minZ + b.maxZ) / 2);
        if (!usable(point, ctx, marginOf(fish), taken)) point = null;
      } else if (ctx.side === 'front-right') point = frontPoint(fish, i, ctx, taken, lazy);
      else point = rightPoint(fish, ctx, taken, rightCands, size === 1, relaxed);
      if (!point) continue;
      taken.push(point);
      members.push({ fish, point, goal: goalFor(point, heading, marginOf(fish)) });
    }
    return members;
  };
  let members = pick(false, size);
  // No ideal point for any fish: the paw-nearest ones, for up to four common
  // fish (a rare fish still goes alone).
  if (!members.length && ctx.side === 'right' && ctx.catCorner) members = pick(true, common ? Math.min(4, list.length) : 1);
  if (!members.length) return null;
  for (const m of members) {
    m.service = service(m.point, m.goal, ctx);
    if (m.fish.wallTurn) m.fish.wallTurn.timer = 0;
    if (m.fish.recovery) m.fish.recovery.timer = 0;
    m.fish.decorTask = null;
    m.fish.glassTarget = m.service;
  }
  return { members, heading, side: ctx.side, frontPane: ctx.frontPane, frontApproach: ctx.side === 'front-right' && ctx.catCorner };
}
