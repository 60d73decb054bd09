// The check of a stored PNG data URL. Only the head and the tail of the
// base64 text are decoded: the signature, the header chunk with the size,
// and the end chunk, so a 400,000-character image costs a few bytes.
import { MAX_PNG_URL } from './limits.js';

const PREFIX = 'data:image/png;base64,';
const SHAPE = /^data:image\/png;base64,iVBORw0KGgo[A-Za-z0-9+/]*={0,2}$/;
const MIN_BYTES = 45;
const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
const VALUE = new Map([...ALPHABET].map((c, i) => [c, i]));

// Bytes of base64 text that starts on a four-character boundary.
function decode(text) {
  const bytes = [];
  let bits = 0;
  let count = 0;
  for (const c of text) {
    bits = (bits << 6) | VALUE.get(c);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push((bits >>> count) & 255);
    }
  }
  return bytes;
}

const tagAt = (bytes, at) => String.fromCharCode(...bytes.slice(at, at + 4));
const u32At = (bytes, at) => ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]) >>> 0;

// {width, height} of a well-formed PNG data URL, or null.
export function pngDataUrlSize(url) {
  if (typeof url !== 'string' || url.length > MAX_PNG_URL || !SHAPE.test(url)) return null;
  const text = url.slice(PREFIX.length).replace(/=+$/, '');
  if (text.length % 4 === 1) return null;
  const total = Math.floor((text.length * 6) / 8);
  if (total < MIN_BYTES) return null;
  const head = decode(text.slice(0, 32));
  if (tagAt(head, 12) !== 'IHDR') return null;
  const tailFrom = Math.floor((total - 8) / 3);
  const tail = decode(text.slice(tailFrom * 4));
  if (tagAt(tail, total - 8 - tailFrom * 3) !== 'IEND') return null;
  return { width: u32At(head, 16), height: u32At(head, 20) };
}

// Whether url is a PNG data URL whose art fits limit {width, height}.
export function isPngDataUrl(url, limit) {
  const size = pngDataUrlSize(url);
  return size !== null && size.width >= 1 && size.height >= 1 && size.width <= limit.width && size.height <= limit.height;
}
