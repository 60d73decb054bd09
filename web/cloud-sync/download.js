// Bringing one remote work onto this device: fetch its picture, check it
// against the listed hash, rebuild the entry and write it into its store.
import { workBlobPath } from '../cloud-auth/paths.js';
import { isPngBytes, extractPngChunk, MR_META_CHUNK } from './png-chunk.js';
import { pngDataUrlOf, sha256Hex, textOfUtf8 } from './bytes.js';
import { SYNC_CODES, syncFailure } from './codes.js';
import { isRecord } from '../lib/record.js';
import { kindOf } from './kinds.js';
import { compareAndWrite } from './local-stores.js';
import { localVersion, validInkStats } from './work-version.js';

export const MAX_WORK_BYTES = 2 * 1024 * 1024;
const MAX_DECODED_SIDE = 1024;
const DEFAULT_POSE = Object.freeze({ x: 0, z: 0, yaw: 0, scale: 1 });

const imageFailure = () => syncFailure(SYNC_CODES.invalidCloudImage);

function imageBytes(data) {
  if (!Array.isArray(data) || data.length === 0 || data.length > MAX_WORK_BYTES) throw imageFailure();
  const bytes = new Uint8Array(data.length);
  for (let i = 0; i < data.length; i++) {
    const b = data[i];
    if (!Number.isInteger(b) || b < 0 || b > 255) throw imageFailure();
    bytes[i] = b;
  }
  return bytes;
}

// The embedded payload: a plain object in strict UTF-8 JSON, else none.
function readPayload(bytes) {
  if (bytes === null) return {};
  const text = textOfUtf8(bytes);
  if (text === null) return {};
  try {
    const value = JSON.parse(text);
    return isRecord(value) ? value : {};
  } catch {
    return {};
  }
}

const isWebp = (b) => b.length >= 12 && String.fromCharCode(b[0], b[1], b[2], b[3]) === 'RIFF' && String.fromCharCode(b[8], b[9], b[10], b[11]) === 'WEBP';

// A WebP picture redrawn as PNG; decodeImage is the page's canvas seam.
async function webpAsPng(bytes, decodeImage) {
  let image;
  try {
    image = await decodeImage(bytes, 'image/webp');
  } catch {
    throw imageFailure();
  }
  try {
    if (!(image?.width >= 1 && image?.height >= 1)) throw imageFailure();
    if (image.width > MAX_DECODED_SIDE || image.height > MAX_DECODED_SIDE) throw syncFailure(SYNC_CODES.localImageLimit);
    const url = await image.toPngDataUrl();
    if (typeof url !== 'string') throw imageFailure();
    return url;
  } finally {
    image?.close?.();
  }
}

const validPose = (p) => isRecord(p) && [p.x, p.z, p.yaw, p.scale].every(Number.isFinite) && p.scale > 0;

// The store entry of a remote work; localRaw is this device's copy, if any.
function buildEntry(kind, remote, png, embedded, localRaw) {
  const meta = remote.metadata;
  const entry = { id: remote.id, name: remote.name, png };
  if (kind === 'fish') entry.size = meta.size ?? 'small';
  entry.inTank = localRaw?.inTank === true;
  entry.fx = isRecord(embedded.fx) ? embedded.fx : isRecord(meta.fx) ? meta.fx : {};
  if (typeof embedded.inkMap === 'string') entry.inkMap = embedded.inkMap;
  if (validInkStats(meta.inkStats)) entry.inkStats = meta.inkStats;
  else if (validInkStats(embedded.inkStats)) entry.inkStats = embedded.inkStats;
  if (kind === 'fish') {
    if (Array.isArray(meta.eyes)) entry.eyes = meta.eyes;
  } else {
    entry.aspect = meta.aspect ?? 1;
    entry.sway = meta.sway ?? true;
    entry.pose = validPose(localRaw?.pose) ? localRaw.pose : { ...DEFAULT_POSE };
    entry.updatedAt = remote.updatedAt;
  }
  try {
    return kindOf(kind).validate(entry);
  } catch {
    throw imageFailure();
  }
}

// Downloads remote over the local entry whose text the scan captured (null:
// none). ctx: {auth, storage, check, decodeImage, ensureRow, settle, studioSync}.
export async function downloadWork(ctx, kind, remote, captured, localRaw) {
  const bytes = imageBytes(await ctx.auth.request('GET', workBlobPath(remote.id)));
  ctx.check();
  if ((await sha256Hex(bytes)) !== remote.hash) throw syncFailure(SYNC_CODES.cloudHashMismatch);
  ctx.check();
  const { bytes: image, payload } = extractPngChunk(bytes, MR_META_CHUNK);
  let png;
  if (isPngBytes(image)) png = pngDataUrlOf(image);
  else if (isWebp(bytes)) png = await webpAsPng(bytes, ctx.decodeImage);
  else throw imageFailure();
  const work = buildEntry(kind, remote, png, readPayload(payload), localRaw);
  const { fingerprint } = await localVersion(kind, work);
  ctx.check();
  await ctx.ensureRow();
  ctx.check();
  compareAndWrite(ctx.storage, kind, remote.id, captured, work);
  await ctx.settle(remote, fingerprint);
  await ctx.studioSync(kind);
}
