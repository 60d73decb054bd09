// PNG chunks of our own: the ancillary chunk that carries a work's ink map,
// masks and ink statistics inside the uploaded picture.

// The chunk type of that payload. The name is the service's and stays as it
// is, although by the PNG naming rules it is no private chunk: its third
// letter is upper case, so the reserved bit is set, and strict checkers
// such as pngcheck call every packed picture broken. Browsers and image
// libraries skip it as an unknown ancillary chunk (lower-case first letter)
// and read the picture.
export const MR_META_CHUNK = 'mRmx';

const SIGNATURE = Object.freeze([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
const MIN_PNG_BYTES = 33;

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

// CRC-32 of bytes[from, to).
export function crc32(bytes, from = 0, to = bytes.length) {
  let c = 0xffffffff;
  for (let i = from; i < to; i++) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

const u32At = (bytes, at) => ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]) >>> 0;
const typeAt = (bytes, at) => String.fromCharCode(bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]);

function putU32(bytes, at, value) {
  bytes[at] = value >>> 24;
  bytes[at + 1] = (value >>> 16) & 0xff;
  bytes[at + 2] = (value >>> 8) & 0xff;
  bytes[at + 3] = value & 0xff;
}

export function isPngBytes(bytes) {
  return bytes.length >= MIN_PNG_BYTES && SIGNATURE.every((b, i) => bytes[i] === b);
}

// The chunks of a PNG from offset 8: [{at, end, type}], whether the walk
// ran past the end of the data, and whether it reached IEND (where it
// stops). A list that ends without IEND is a cut or broken picture.
function walkChunks(bytes) {
  const chunks = [];
  let at = 8;
  while (at + 12 <= bytes.length) {
    const length = u32At(bytes, at);
    const end = at + 12 + length;
    if (end > bytes.length) return { chunks, overrun: true, ended: false };
    const type = typeAt(bytes, at + 4);
    chunks.push({ at, end, type });
    at = end;
    if (type === 'IEND') return { chunks, overrun: false, ended: true };
  }
  return { chunks, overrun: false, ended: false };
}

// Removes every chunk of the type; answers {bytes, payload}. The payload is
// the data of such a chunk whose CRC matches, else null. Input that is not
// a PNG, that runs past its end, whose chunks do not end in IEND or that had
// nothing removed comes back as it was; otherwise the result ends with IEND.
export function extractPngChunk(bytes, type) {
  const unchanged = { bytes, payload: null };
  if (!isPngBytes(bytes)) return unchanged;
  const { chunks, overrun, ended } = walkChunks(bytes);
  if (overrun || !ended) return unchanged;
  const kept = [];
  let payload = null;
  let removed = false;
  for (const chunk of chunks) {
    if (chunk.type !== type) {
      kept.push(chunk);
      continue;
    }
    removed = true;
    const stored = u32At(bytes, chunk.end - 4);
    if (crc32(bytes, chunk.at + 4, chunk.end - 4) === stored) payload = bytes.slice(chunk.at + 8, chunk.end - 4);
  }
  if (!removed) return unchanged;
  const size = 8 + kept.reduce((sum, c) => sum + (c.end - c.at), 0);
  const out = new Uint8Array(size);
  out.set(bytes.subarray(0, 8), 0);
  let at = 8;
  for (const chunk of kept) {
    out.set(bytes.subarray(chunk.at, chunk.end), at);
    at += chunk.end - chunk.at;
  }
  return { bytes: out, payload };
}

// One chunk in the standard layout: length, type, data, CRC over type and data.
export function encodePngChunk(type, data) {
  const out = new Uint8Array(12 + data.length);
  putU32(out, 0, data.length);
  for (let i = 0; i < 4; i++) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  putU32(out, 8 + data.length, crc32(out, 4, 8 + data.length));
  return out;
}

// The PNG with the chunk put right before IEND, or null when the PNG has no
// IEND that a walk reaches.
export function insertPngChunk(bytes, type, data) {
  if (!isPngBytes(bytes)) return null;
  const { chunks, ended } = walkChunks(bytes);
  if (!ended) return null;
  const iend = chunks.at(-1);
  const chunk = encodePngChunk(type, data);
  const out = new Uint8Array(iend.end + chunk.length);
  out.set(bytes.subarray(0, iend.at), 0);
  out.set(chunk, iend.at);
  out.set(bytes.subarray(iend.at, iend.end), iend.at + chunk.length);
  return out;
}
