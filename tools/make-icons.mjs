// Draws the program's icon, a small stylised fish on a transparent ground,
// and writes the bundle icons: node tools/make-icons.mjs [source-dir]
//   icons/32x32.png, icons/128x128.png, icons/icon.ico, and the tray image
//   icons/tray-32x32.png
// Pure node (zlib for PNG); the output is deterministic, so the files are
// committed and re-running it changes nothing.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

// ---------------------------------------------------------------- drawing

// Shapes in unit coordinates (y down), the fish facing right.
const TAIL = [
  [0.33, 0.5],
  [0.08, 0.25],
  [0.16, 0.5],
  [0.08, 0.75],
];
const DORSAL = [
  [0.42, 0.33],
  [0.66, 0.32],
  [0.5, 0.16],
];
const PECTORAL = [
  [0.5, 0.56],
  [0.62, 0.6],
  [0.52, 0.7],
];
const BODY = { cx: 0.56, cy: 0.5, rx: 0.31, ry: 0.21 };
const EYE = { cx: 0.74, cy: 0.45, r: 0.058 };
const PUPIL = { cx: 0.755, cy: 0.45, r: 0.03 };
const OUTLINE = 0.028;

const COLORS = {
  outline: [92, 34, 18],
  tail: [240, 96, 58],
  fin: [244, 120, 64],
  pectoral: [226, 84, 50],
  eye: [255, 252, 244],
  pupil: [30, 22, 28],
};

function mix(a, b, t) {
  return a.map((v, k) => v + (b[k] - v) * t);
}

function ellipseDistance(x, y, e) {
  const dx = (x - e.cx) / e.rx;
  const dy = (y - e.cy) / e.ry;
  return (Math.hypot(dx, dy) - 1) * Math.min(e.rx, e.ry);
}

function circleDistance(x, y, c) {
  return Math.hypot(x - c.cx, y - c.cy) - c.r;
}

function polygonDistance(x, y, poly) {
  let d = Infinity;
  let inside = false;
  for (let i = 0, j = poly.length - 1; i < poly.length; j = i++) {
    const [ax, ay] = poly[j];
    const [bx, by] = poly[i];
    const ex = bx - ax;
    const ey = by - ay;
    const t = Math.max(0, Math.min(1, ((x - ax) * ex + (y - ay) * ey) / (ex * ex + ey * ey)));
    d = Math.min(d, Math.hypot(x - ax - ex * t, y - ay - ey * t));
    if (ay > y !== by > y && x < ((bx - ax) * (y - ay)) / (by - ay) + ax) inside = !inside;
  }
  return inside ? -d : d;
}

// Colour (RGB, 0..255) and coverage of one sample point.
function sample(x, y) {
  if (circleDistance(x, y, PUPIL) < 0) return COLORS.pupil;
  if (circleDistance(x, y, EYE) < 0) return COLORS.eye;
  if (circleDistance(x, y, EYE) < OUTLINE * 0.6) return COLORS.outline;
  const body = ellipseDistance(x, y, BODY);
  if (body < 0) {
    if (polygonDistance(x, y, PECTORAL) < 0) return COLORS.pectoral;
    // Warm gradient, lighter on the back, with a soft highlight.
    const t = (y - (BODY.cy - BODY.ry)) / (2 * BODY.ry);
    let c = mix([255, 176, 72], [246, 98, 52], t);
    const glow = Math.max(0, 1 - Math.hypot((x - 0.62) / 0.14, (y - 0.4) / 0.06));
    c = mix(c, [255, 230, 170], glow * 0.6);
    return c;
  }
  const tail = polygonDistance(x, y, TAIL);
  const dorsal = polygonDistance(x, y, DORSAL);
  if (tail < 0) return COLORS.tail;
  if (dorsal < 0) return COLORS.fin;
  if (Math.min(body, tail, dorsal) < OUTLINE) return COLORS.outline;
  return null;
}

// An image at `size` x `size` as RGBA bytes (straight alpha), 4 x 4
// samples a pixel of `sample` (unit coordinates → colour or null).
export function renderFish(size) {
  return render(size, sample);
}

export function renderTray(size) {
  return render(size, traySample);
}

function render(size, sample) {
  const rgba = Buffer.alloc(size * size * 4);
  const n = 4;
  for (let py = 0; py < size; py++) {
    for (let px = 0; px < size; px++) {
      let r = 0,
        g = 0,
        b = 0,
        covered = 0;
      for (let sy = 0; sy < n; sy++) {
        for (let sx = 0; sx < n; sx++) {
          const c = sample((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size);
          if (!c) continue;
          r += c[0];
          g += c[1];
          b += c[2];
          covered++;
        }
      }
      const o = (py * size + px) * 4;
      if (covered === 0) continue;
      rgba[o] = Math.round(r / covered);
      rgba[o + 1] = Math.round(g / covered);
      rgba[o + 2] = Math.round(b / covered);
      rgba[o + 3] = Math.round((255 * covered) / (n * n));
    }
  }
  return rgba;
}

// The tray image: the fish on a dark teal rounded square, which keeps it
// readable on light and dark panels alike.
const TRAY_TILE = { inset: 0.03, radius: 0.2 };
const TRAY_FISH = { scale: 0.9, dx: 0.04, dy: 0.05 }; // the fish's box inside the tile
const TRAY_TEAL = { top: [18, 92, 98], bottom: [8, 52, 60] };

function roundedSquareDistance(x, y, { inset, radius }) {
  const half = 0.5 - inset - radius;
  const qx = Math.abs(x - 0.5) - half;
  const qy = Math.abs(y - 0.5) - half;
  return Math.hypot(Math.max(qx, 0), Math.max(qy, 0)) + Math.min(Math.max(qx, qy), 0) - radius;
}

function traySample(x, y) {
  if (roundedSquareDistance(x, y, TRAY_TILE) >= 0) return null;
  const { scale, dx, dy } = TRAY_FISH;
  const fish = sample((x - dx - (1 - scale) / 2) / scale, (y - dy - (1 - scale) / 2) / scale);
  return fish ?? mix(TRAY_TEAL.top, TRAY_TEAL.bottom, y);
}

// ---------------------------------------------------------------- PNG

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

export function encodePng(width, height, rgba) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8; // bit depth
  ihdr[9] = 6; // RGBA
  const stride = width * 4;
  const raw = Buffer.alloc((stride + 1) * height);
  for (let y = 0; y < height; y++) rgba.copy(raw, y * (stride + 1) + 1, y * stride, (y + 1) * stride);
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  return Buffer.concat([signature, chunk('IHDR', ihdr), chunk('IDAT', zlib.deflateSync(raw, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}

// ---------------------------------------------------------------- ICO

// A 32-bit DIB entry (BGRA bottom-up plus the 1-bit AND mask). Every size,
// 256 x 256 too, is a DIB: PNG entries are smaller but readers such as
// gdk-pixbuf refuse them.
function dibEntry(size, rgba) {
  const header = Buffer.alloc(40);
  header.writeUInt32LE(40, 0);
  header.writeInt32LE(size, 4);
  header.writeInt32LE(size * 2, 8); // colour and mask
  header.writeUInt16LE(1, 12);
  header.writeUInt16LE(32, 14);
  const pixels = Buffer.alloc(size * size * 4);
  const maskStride = Math.ceil(size / 32) * 4;
  const mask = Buffer.alloc(maskStride * size);
  for (let y = 0; y < size; y++) {
    const row = size - 1 - y;
    for (let x = 0; x < size; x++) {
      const s = (y * size + x) * 4;
      const d = (row * size + x) * 4;
      pixels[d] = rgba[s + 2];
      pixels[d + 1] = rgba[s + 1];
      pixels[d + 2] = rgba[s];
      pixels[d + 3] = rgba[s + 3];
      if (rgba[s + 3] === 0) mask[row * maskStride + (x >> 3)] |= 0x80 >> (x & 7);
    }
  }
  header.writeUInt32LE(pixels.length + mask.length, 20);
  return Buffer.concat([header, pixels, mask]);
}

export function encodeIco(images) {
  // images: [{ size, rgba }]
  const dir = Buffer.alloc(6 + 16 * images.length);
  dir.writeUInt16LE(0, 0);
  dir.writeUInt16LE(1, 2); // icon
  dir.writeUInt16LE(images.length, 4);
  const bodies = images.map(({ size, rgba }) => dibEntry(size, rgba));
  let offset = dir.length;
  images.forEach(({ size }, k) => {
    const e = 6 + 16 * k;
    dir[e] = size >= 256 ? 0 : size;
    dir[e + 1] = size >= 256 ? 0 : size;
    dir.writeUInt16LE(1, e + 4); // planes
    dir.writeUInt16LE(32, e + 6); // bits per pixel
    dir.writeUInt32LE(bodies[k].length, e + 8);
    dir.writeUInt32LE(offset, e + 12);
    offset += bodies[k].length;
  });
  return Buffer.concat([dir, ...bodies]);
}

// ---------------------------------------------------------------- files

export function iconFiles() {
  const png = (size) => encodePng(size, size, renderFish(size));
  const icoSizes = [16, 24, 32, 48, 64, 128, 256];
  return {
    'icons/32x32.png': png(32),
    'icons/128x128.png': png(128),
    'icons/tray-32x32.png': encodePng(32, 32, renderTray(32)),
    'icons/icon.ico': encodeIco(icoSizes.map((size) => ({ size, rgba: renderFish(size) }))),
  };
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const root = path.resolve(process.argv[2] ?? path.join(path.dirname(fileURLToPath(import.meta.url)), '..'));
  for (const [rel, bytes] of Object.entries(iconFiles())) {
    const file = path.join(root, rel);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    const old = fs.existsSync(file) ? fs.readFileSync(file) : null;
    if (old && old.equals(bytes)) continue;
    fs.writeFileSync(file, bytes);
    console.log(`wrote ${rel} (${bytes.length} bytes)`);
  }
}
