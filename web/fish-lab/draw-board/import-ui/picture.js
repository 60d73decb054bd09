// Drawing the floating picture: onto the board as its frame places it, and
// the dashed frame with its corner handles and turning knob over it.
import { HANDLE_SIZE, frameHandles } from '../import-frame.js';

export function canvasOf(doc, width, height) {
  const canvas = doc.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

function drawPicture(g, { frame, source }) {
  g.save();
  g.translate(frame.cx, frame.cy);
  g.rotate(frame.angle);
  g.scale(frame.flip ? -1 : 1, 1);
  g.imageSmoothingEnabled = true;
  g.imageSmoothingQuality = 'high';
  g.drawImage(source, -frame.w / 2, -frame.h / 2, frame.w, frame.h);
  g.restore();
}

function drawFrame(g, frame) {
  const { corners, top, knob } = frameHandles(frame);
  const ring = [corners.nw, corners.ne, corners.se, corners.sw];
  const outline = () => {
    g.beginPath();
    ring.forEach((p, i) => (i === 0 ? g.moveTo(p.x, p.y) : g.lineTo(p.x, p.y)));
    g.closePath();
    g.stroke();
  };
  g.save();
  g.lineWidth = 3;
  g.strokeStyle = 'rgba(255, 255, 255, 0.9)';
  g.setLineDash([8, 5]);
  outline();
  g.lineWidth = 1.25;
  g.strokeStyle = 'rgba(14, 116, 144, 0.95)';
  g.lineDashOffset = 6.5;
  outline();
  g.setLineDash([]);
  g.beginPath();
  g.moveTo(top.x, top.y);
  g.lineTo(knob.x, knob.y);
  g.stroke();
  g.fillStyle = '#ffffff';
  for (const p of ring) {
    g.fillRect(p.x - HANDLE_SIZE / 2, p.y - HANDLE_SIZE / 2, HANDLE_SIZE, HANDLE_SIZE);
    g.strokeRect(p.x - HANDLE_SIZE / 2, p.y - HANDLE_SIZE / 2, HANDLE_SIZE, HANDLE_SIZE);
  }
  g.beginPath();
  g.arc(knob.x, knob.y, HANDLE_SIZE / 2 + 1, 0, Math.PI * 2);
  g.fill();
  g.stroke();
  g.restore();
}

// { doc, W, H }: the document making canvases and the board's size.
export function createImportPicture({ doc, W, H }) {
  return {
    // The picture as the frame places it, on a board-sized canvas.
    rendered(pending) {
      const out = canvasOf(doc, W, H);
      drawPicture(out.getContext('2d'), pending);
      return out;
    },
    drawOverlay(g, pending) {
      drawPicture(g, pending);
      drawFrame(g, pending.frame);
    },
  };
}
