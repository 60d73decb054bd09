// Decoding an imported picture without ever holding it at full size when it
// is larger than the board needs: the size comes from the file's header and
// the decoder is asked for at most 2.5 x the board.
export const MAX_DECODE_W = 2400;
export const MAX_DECODE_H = 1600;
export const HEADER_BYTES = 32;

const ascii = (bytes, at, text) => [...text].every((ch, i) => bytes[at + i] === ch.charCodeAt(0));
const u32be = (b, at) => ((b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]) >>> 0;
const u24le = (b, at) => b[at] | (b[at + 1] << 8) | (b[at + 2] << 16);
const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

function webpSize(b) {
  if (ascii(b, 12, 'VP8 ')) {
    if (b[23] !== 0x9d || b[24] !== 0x01 || b[25] !== 0x2a) return null;
    return { width: (b[26] | (b[27] << 8)) & 0x3fff, height: (b[28] | (b[29] << 8)) & 0x3fff };
  }
  if (ascii(b, 12, 'VP8L')) {
    if (b[20] !== 0x2f) return null;
    return { width: 1 + (b[21] | ((b[22] & 0x3f) << 8)), height: 1 + ((b[22] >> 6) | (b[23] << 2) | ((b[24] & 0x0f) << 10)) };
  }
  if (ascii(b, 12, 'VP8X')) return { width: 1 + u24le(b, 24), height: 1 + u24le(b, 27) };
  return null;
}

// The picture's size from the first bytes of a PNG or WebP file, or null.
export function imageHeaderSize(bytes) {
  const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes ?? 0);
  if (b.length < 30) return null;
  let size = null;
  if (PNG_SIGNATURE.every((v, i) => b[i] === v) && ascii(b, 12, 'IHDR')) size = { width: u32be(b, 16), height: u32be(b, 20) };
  else if (ascii(b, 0, 'RIFF') && ascii(b, 8, 'WEBP')) size = webpSize(b);
  return size && size.width > 0 && size.height > 0 ? size : null;
}

// The size to decode at: the picture's own, or scaled down to fit the bound.
export function boundedDecodeSize(width, height) {
  const scale = Math.min(1, MAX_DECODE_W / width, MAX_DECODE_H / height);
  if (scale === 1) return { width, height, resized: false };
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)), resized: true };
}

// The picture of a file as an ImageBitmap of bounded size; rejects when the
// header is unreadable or the decoder fails.
export async function decodeBoundedImage(file, create = globalThis.createImageBitmap) {
  const header = imageHeaderSize(new Uint8Array(await file.slice(0, HEADER_BYTES).arrayBuffer()));
  if (!header) throw new TypeError('unreadable image header');
  const size = boundedDecodeSize(header.width, header.height);
  if (!size.resized) return create(file);
  return create(file, { resizeWidth: size.width, resizeHeight: size.height, resizeQuality: 'high' });
}
