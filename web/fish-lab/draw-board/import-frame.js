// The floating frame of an imported picture on the 960 x 640 board: where
// its handles are, what a press grabs, and how a drag, the wheel or the
// size slider changes it. Sizes stay between 24 pixels and 2.5 x the board.
export const BOARD_W = 960;
export const BOARD_H = 640;
export const HANDLE_SIZE = 12;
export const HIT_RADIUS = 22;
export const KNOB_OFFSET = 36;
export const MOVE_SLACK = 10;
export const MIN_SIDE = 24;
export const MAX_W = BOARD_W * 2.5;
export const MAX_H = BOARD_H * 2.5;
export const WHEEL_STEP = 1.07;
export const SLIDER_MIN = 15;
export const SLIDER_MAX = 240;

const CORNERS = Object.freeze({ nw: [-1, -1], ne: [1, -1], se: [1, 1], sw: [-1, 1] });

const clampTo = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

// The frame as the fit placed it: centre, size, no turn, not mirrored.
export function frameFromFit(fit) {
  return Object.freeze({
    cx: fit.x + fit.w / 2,
    cy: fit.y + fit.h / 2,
    w: fit.w,
    h: fit.h,
    angle: 0,
    flip: false,
    fitW: fit.w,
    fitH: fit.h,
  });
}

const withChanges = (frame, changes) => Object.freeze({ ...frame, ...changes });

// Board point -> the frame's own axes (origin at its centre, unturned).
export function toLocal(frame, pt) {
  const dx = pt.x - frame.cx;
  const dy = pt.y - frame.cy;
  const c = Math.cos(-frame.angle);
  const s = Math.sin(-frame.angle);
  return { x: dx * c - dy * s, y: dx * s + dy * c };
}

export function toBoard(frame, local) {
  const c = Math.cos(frame.angle);
  const s = Math.sin(frame.angle);
  return { x: frame.cx + local.x * c - local.y * s, y: frame.cy + local.x * s + local.y * c };
}

// The four corners (nw, ne, se, sw) and the rotation knob in board pixels.
export function frameHandles(frame) {
  const corners = {};
  for (const [name, [sx, sy]] of Object.entries(CORNERS)) {
    corners[name] = toBoard(frame, { x: (sx * frame.w) / 2, y: (sy * frame.h) / 2 });
  }
  const top = toBoard(frame, { x: 0, y: -frame.h / 2 });
  const knob = toBoard(frame, { x: 0, y: -frame.h / 2 - KNOB_OFFSET });
  return { corners, top, knob };
}

// What a press at pt grabs: "rotate", a corner name, "move" or null.
export function hitFrame(frame, pt) {
  const { corners, knob } = frameHandles(frame);
  const near = (p) => Math.hypot(p.x - pt.x, p.y - pt.y) <= HIT_RADIUS;
  if (near(knob)) return 'rotate';
  for (const [name, p] of Object.entries(corners)) if (near(p)) return name;
  const local = toLocal(frame, pt);
  if (Math.abs(local.x) <= frame.w / 2 + MOVE_SLACK && Math.abs(local.y) <= frame.h / 2 + MOVE_SLACK) return 'move';
  return null;
}

// The factor nearest to `factor` that keeps the scaled frame in its bounds:
// the longer side at least 24 pixels, each side at most 2.5 x the board.
function boundedFactor(w, h, factor) {
  const f = Number.isFinite(factor) ? factor : 1;
  const low = MIN_SIDE / Math.max(w, h);
  const high = Math.min(MAX_W / w, MAX_H / h);
  return clampTo(f, Math.min(low, high), high);
}

export function scaleFrame(frame, factor) {
  const f = boundedFactor(frame.w, frame.h, factor);
  return withChanges(frame, { w: frame.w * f, h: frame.h * f });
}

// One wheel event: up (negative deltaY) grows, down shrinks, by one notch.
export function wheelFrame(frame, deltaY) {
  if (!Number.isFinite(deltaY) || deltaY === 0) return frame;
  return scaleFrame(frame, deltaY < 0 ? WHEEL_STEP : 1 / WHEEL_STEP);
}

// The slider's percent of the fitted size, and back.
export function framePercent(frame) {
  return clampTo(Math.round((Math.max(frame.w / frame.fitW, frame.h / frame.fitH) || 1) * 100), SLIDER_MIN, SLIDER_MAX);
}

export function frameAtPercent(frame, percent) {
  const p = clampTo(Number.isFinite(percent) ? percent : 100, SLIDER_MIN, SLIDER_MAX) / 100;
  const f = boundedFactor(frame.fitW, frame.fitH, p);
  return withChanges(frame, { w: frame.fitW * f, h: frame.fitH * f });
}

export const flipFrame = (frame) => withChanges(frame, { flip: !frame.flip });

export const turnFrame = (frame) => withChanges(frame, { angle: normalAngle(frame.angle + Math.PI / 2) });

function normalAngle(a) {
  const turn = 2 * Math.PI;
  return ((a % turn) + turn) % turn;
}

// The frame while `grab` (from hitFrame) is dragged from `from` to `to`,
// starting from the frame as it was at the press. free: Shift is held.
export function dragFrame(start, grab, from, to, free = false) {
  if (grab === 'move') {
    const cx = clampTo(start.cx + to.x - from.x, 0, BOARD_W);
    const cy = clampTo(start.cy + to.y - from.y, 0, BOARD_H);
    return withChanges(start, { cx, cy });
  }
  if (grab === 'rotate') {
    const before = Math.atan2(from.y - start.cy, from.x - start.cx);
    const after = Math.atan2(to.y - start.cy, to.x - start.cx);
    return withChanges(start, { angle: normalAngle(start.angle + after - before) });
  }
  if (!Object.hasOwn(CORNERS, grab)) return start;
  if (!free) {
    const was = Math.hypot(from.x - start.cx, from.y - start.cy);
    const now = Math.hypot(to.x - start.cx, to.y - start.cy);
    return was > 0 ? scaleFrame(start, now / was) : start;
  }
  // Free sides: the opposite corner stays where it is.
  const [sx, sy] = CORNERS[grab];
  const local = toLocal(start, to);
  const anchor = { x: (-sx * start.w) / 2, y: (-sy * start.h) / 2 };
  const w = clampTo(sx * (local.x - anchor.x), MIN_SIDE, MAX_W);
  const h = clampTo(sy * (local.y - anchor.y), MIN_SIDE, MAX_H);
  const centre = toBoard(start, { x: anchor.x + (sx * w) / 2, y: anchor.y + (sy * h) / 2 });
  return withChanges(start, { cx: centre.x, cy: centre.y, w, h });
}
