// Brush and eraser strokes: pointer samples through the stabilizer and the
// pen's pressure, joined by curves and laid onto the stroke canvas in the
// chosen texture; committed as a whole on release.
import { createStabilizer, pressureProfile } from '../draw-model.js';
import { airbrushDab, crayonDots, createCurveWalker, dabPositions, dabSpacing, drawsAsLine, roundDabRadius } from './brush-marks.js';
import { commitStroke, createPaintBox, regionCells } from './candidate.js';
import { currentPaint, rgbaText } from './colours.js';

const EARLY_CHECK_MS = 150;

function disc(g, x, y, r) {
  g.beginPath();
  g.arc(x, y, r, 0, Math.PI * 2);
  g.fill();
}

export function paintDab(g, texture, point, radius, dabOpacity, hex, step) {
  if (texture === 'airbrush') {
    const { radius: reach, stops } = airbrushDab(radius, dabOpacity);
    const gradient = g.createRadialGradient(point.x, point.y, 0, point.x, point.y, reach);
    for (const [at, alpha] of stops) gradient.addColorStop(at, rgbaText(hex, alpha));
    g.globalAlpha = 1;
    g.fillStyle = gradient;
    disc(g, point.x, point.y, reach);
    return;
  }
  g.fillStyle = hex;
  if (texture === 'crayon') {
    for (const dot of crayonDots(point.x, point.y, step, radius, dabOpacity)) {
      g.globalAlpha = dot.alpha;
      disc(g, dot.x, dot.y, dot.r);
    }
  } else {
    g.globalAlpha = dabOpacity;
    disc(g, point.x, point.y, roundDabRadius(radius));
  }
  g.globalAlpha = 1;
}

export function beginFreehand(ctx, composite, start, event, now = () => performance.now()) {
  const erase = ctx.settings.tool === 'eraser';
  const texture = erase ? 'round' : ctx.settings.texture;
  const base = ctx.settings.size * 2 * (erase ? 2 : 1);
  const { hex, index } = erase ? { hex: '#000000', index: 0 } : currentPaint(ctx);
  const ink = { index, opacity: ctx.settings.opacity / 100, erase };
  const stabilizer = createStabilizer(ctx.settings.stabilizer);
  const walker = createCurveWalker();
  const g = composite.stroke.g;
  const layerName = ctx.active;
  let last = null;
  let carried = 0;
  let dabs = 0;
  let lastCheck = now();
  let pen = pressureProfile(event.pressure, event.pointerType);
  const box = createPaintBox();

  composite.stroke.g.clearRect(0, 0, ctx.W, ctx.H);
  composite.beginStroke(erase);

  const paintTo = (point) => {
    const radius = (base * pen.width) / 2;
    const dabOpacity = erase ? 1 : pen.opacity;
    // The farthest any texture's mark reaches (the airbrush's gradient).
    const reach = Math.max(2, 1.65 * radius);
    box.add(point.x, point.y, reach);
    if (last) box.add(last.x, last.y, reach);
    if (drawsAsLine(texture, dabOpacity)) {
      g.globalAlpha = 1;
      g.strokeStyle = hex;
      g.fillStyle = hex;
      g.lineCap = 'round';
      g.lineJoin = 'round';
      g.lineWidth = Math.max(1, 2 * radius);
      if (!last) {
        disc(g, point.x, point.y, g.lineWidth / 2);
      } else {
        g.beginPath();
        g.moveTo(last.x, last.y);
        g.lineTo(point.x, point.y);
        g.stroke();
      }
    } else if (!last) {
      paintDab(g, texture, point, radius, dabOpacity, hex, dabs++);
    } else {
      const laid = dabPositions(last, point, dabSpacing(texture, radius), carried);
      for (const at of laid.points) paintDab(g, texture, at, radius, dabOpacity, hex, dabs++);
      carried = laid.carried;
    }
    last = point;
  };
  const strokeCells = () => regionCells(g, box.cells(ctx.W, ctx.H));

  const take = (point, sample) => {
    pen = pressureProfile(sample.pressure, sample.pointerType);
    for (const step of walker.push(stabilizer.push(point))) paintTo(step);
  };
  take(start, event);
  composite.request();

  return {
    move(point, sample) {
      take(point, sample);
      composite.request();
      if (index > 0 && now() - lastCheck >= EARLY_CHECK_MS) {
        lastCheck = now();
        if (!ctx.allowsRegion(layerName, strokeCells(), ink, { quiet: true })) ctx.notice('brushShort');
      }
    },
    finish() {
      const end = stabilizer.finish();
      if (end) for (const step of walker.push(end)) paintTo(step);
      for (const step of walker.finish()) paintTo(step);
      return commitStroke(ctx, composite, strokeCells(), ink);
    },
    cancel() {
      composite.clearStroke();
    },
  };
}
