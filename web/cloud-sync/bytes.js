// Bytes of pictures and texts: data URLs, UTF-8 and SHA-256.

export const PNG_DATA_URL_PREFIX = 'data:image/png;base64,';

export function bytesOfBase64(text) {
  const binary = atob(text);
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
  return out;
}

export function base64OfBytes(bytes) {
  const parts = [];
  // Small slices keep fromCharCode under the engines' argument limits.
  for (let at = 0; at < bytes.length; at += 0x8000) parts.push(String.fromCharCode(...bytes.subarray(at, at + 0x8000)));
  return btoa(parts.join(''));
}

export const pngDataUrlOf = (bytes) => PNG_DATA_URL_PREFIX + base64OfBytes(bytes);

export const utf8 = (text) => new TextEncoder().encode(text);

// Strict UTF-8: a broken sequence answers null.
export function textOfUtf8(bytes) {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return null;
  }
}

export async function sha256Hex(bytes) {
  const digest = new Uint8Array(await globalThis.crypto.subtle.digest('SHA-256', bytes));
  let hex = '';
  for (const b of digest) hex += b.toString(16).padStart(2, '0');
  return hex;
}
