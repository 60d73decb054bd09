// Lines, ellipses and rectangles from the press point to the pointer,
// redrawn on the stroke canvas while dragging and committed on release.
import { cellRect, commitStroke, regionCells } from './candidate.js';
import { currentPaint } from './colours.js';

export const SHAPE_TOOLS = Object.freeze(['line', 'ellipse', 'rect']);

// The path of a shape between two points: the ellipse inscribed in their
// box (at least 1 pixel radius), the rectangle at least 1 x 1.
export function shapeGeometry(tool, a, b) {
  if (tool === 'line') return { kind: 'line', x1: a.x, y1: a.y, x2: b.x, y2: b.y };
  const x = Math.min(a.x, b.x);
  const y = Math.min(a.y, b.y);
  const w = Math.abs(b.x - a.x);
  const h = Math.abs(b.y - a.y);
  if (tool === 'ellipse') return { kind: 'ellipse', cx: x + w / 2, cy: y + h / 2, rx: Math.max(1, w / 2), ry: Math.max(1, h / 2) };
  return { kind: 'rect', x, y, w: Math.max(1, w), h: Math.max(1, h) };
}

// The board pixels a shape drawn with this line width can reach.
export function shapeBox(shape, width) {
  const pad = width / 2 + 2;
  const [x0, y0, x1, y1] =
    shape.kind === 'line'
      ? [Math.min(shape.x1, shape.x2), Math.min(shape.y1, shape.y2), Math.max(shape.x1, shape.x2), Math.max(shape.y1, shape.y2)]
      : shape.kind === 'ellipse'
        ? [shape.cx - shape.rx, shape.cy - shape.ry, shape.cx + shape.rx, shape.cy + shape.ry]
        : [shape.x, shape.y, shape.x + shape.w, shape.y + shape.h];
  return { x0: x0 - pad, y0: y0 - pad, x1: x1 + pad, y1: y1 + pad };
}

function drawShape(g, shape, { hex, width, solid }) {
  g.save();
  g.strokeStyle = hex;
  g.fillStyle = hex;
  g.lineWidth = width;
  g.lineCap = 'round';
  g.lineJoin = 'round';
  g.beginPath();
  if (shape.kind === 'line') {
    g.moveTo(shape.x1, shape.y1);
    g.lineTo(shape.x2, shape.y2);
    g.stroke();
  } else {
    if (shape.kind === 'ellipse') g.ellipse(shape.cx, shape.cy, shape.rx, shape.ry, 0, 0, Math.PI * 2);
    else g.rect(shape.x, shape.y, shape.w, shape.h);
    if (solid) g.fill();
    else g.stroke();
  }
  g.restore();
}

export function beginShape(ctx, composite, start) {
  const tool = ctx.settings.tool;
  const { hex, index } = currentPaint(ctx);
  const look = { hex, width: ctx.settings.size * 2, solid: ctx.settings.solid };
  const ink = { index, opacity: ctx.settings.opacity / 100, erase: false };
  let end = start;
  const redraw = () => {
    composite.stroke.g.clearRect(0, 0, ctx.W, ctx.H);
    drawShape(composite.stroke.g, shapeGeometry(tool, start, end), look);
    composite.request();
  };
  composite.beginStroke(false);
  redraw();
  return {
    move(point) {
      end = point;
      redraw();
    },
    finish() {
      const rect = cellRect(shapeBox(shapeGeometry(tool, start, end), look.width), ctx.W, ctx.H);
      return commitStroke(ctx, composite, regionCells(composite.stroke.g, rect), ink);
    },
    cancel() {
      composite.clearStroke();
    },
  };
}
