// PNG data URLs made of a header only: the signature, an IHDR chunk with
// the given size and an IEND chunk (45 bytes), optionally padded with a
// filler chunk to a chosen byte count. Enough for checks that read the
// head and tail of the image.
const SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'latin1');
  data.copy(out, 8);
  return out;
}

export function pngBytes(width, height, totalBytes = 45) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width >>> 0, 0);
  header.writeUInt32BE(height >>> 0, 4);
  header[8] = 8;
  header[9] = 6;
  const parts = [Buffer.from(SIGNATURE), chunk('IHDR', header)];
  if (totalBytes > 45) parts.push(chunk('fiLl', Buffer.alloc(totalBytes - 45 - 12)));
  parts.push(chunk('IEND', Buffer.alloc(0)));
  return Buffer.concat(parts);
}

export function pngUrl(width, height, { totalBytes = 45, padded = true } = {}) {
  const text = pngBytes(width, height, totalBytes).toString('base64');
  return `data:image/png;base64,${padded ? text : text.replace(/=+$/, '')}`;
}
