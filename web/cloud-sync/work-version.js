// What a work is on each side: the local version (packed picture, its hash
// and a fingerprint of what the cloud keeps) and the remote version read
// from the works list.
import { pngDataUrlSize } from '../fish-lab/draw-model.js';
import { bytesOfBase64, PNG_DATA_URL_PREFIX, sha256Hex, utf8 } from './bytes.js';
import { canonicalJson } from './canonical-json.js';
import { SYNC_CODES, syncFailure } from './codes.js';
import { isRecord } from '../lib/record.js';
import { kindOf } from './kinds.js';
import { extractPngChunk, insertPngChunk, MR_META_CHUNK } from './png-chunk.js';

// The escaped metadata text the host still sends in one header (its limit
// is 8192); past this the ink statistics stay in the picture only.
const MAX_ESCAPED_META = 7680;
const MAX_NAME_UNITS = 40;
const HASH = /^[0-9a-f]{64}$/;

export const validInkStats = (value) => isRecord(value) && Number.isFinite(value.totalPixels) && value.totalPixels > 0;

// The metadata the cloud keeps beside the picture.
export function workMetadata(kind, work) {
  const meta = kind === 'fish' ? { size: work.size } : { aspect: work.aspect, sway: work.sway };
  if (kind === 'fish' && Array.isArray(work.eyes) && work.eyes.length > 0) meta.eyes = work.eyes;
  if (validInkStats(work.inkStats)) {
    meta.inkStats = work.inkStats;
    if (encodeURIComponent(canonicalJson(meta)).length > MAX_ESCAPED_META) delete meta.inkStats;
  }
  return meta;
}

// What travels inside the picture: the ink map, the masks and the ink
// statistics, or null when the work has none of them.
function embeddedPayload(work) {
  const payload = {};
  if (typeof work.inkMap === 'string' && pngDataUrlSize(work.inkMap) !== null) payload.inkMap = work.inkMap;
  if (isRecord(work.fx) && Object.keys(work.fx).length > 0) payload.fx = work.fx;
  if (validInkStats(work.inkStats)) payload.inkStats = work.inkStats;
  return Object.keys(payload).length > 0 ? payload : null;
}

// The bytes uploaded for a work: its PNG without any earlier payload chunk,
// with the current payload right before IEND.
export function packWorkPng(work) {
  const png = work?.png;
  if (typeof png !== 'string' || !png.startsWith(PNG_DATA_URL_PREFIX)) throw syncFailure(SYNC_CODES.localWorkUnreadable);
  let bytes;
  try {
    bytes = bytesOfBase64(png.slice(PNG_DATA_URL_PREFIX.length));
  } catch {
    throw syncFailure(SYNC_CODES.localWorkUnreadable);
  }
  bytes = extractPngChunk(bytes, MR_META_CHUNK).bytes;
  const payload = embeddedPayload(work);
  if (payload === null) return bytes;
  const packed = insertPngChunk(bytes, MR_META_CHUNK, utf8(canonicalJson(payload)));
  if (packed === null) throw syncFailure(SYNC_CODES.localWorkUnreadable);
  return packed;
}

// {work, hash, fingerprint, metadata} of a stored entry; throws a failure
// record when the entry does not validate or cannot be packed.
export async function localVersion(kind, entry) {
  const table = kindOf(kind);
  let work;
  try {
    work = table.validate(entry);
  } catch {
    throw syncFailure(SYNC_CODES.localWorkUnreadable);
  }
  const hash = await sha256Hex(packWorkPng(work));
  const metadata = workMetadata(kind, work);
  const fingerprint = await sha256Hex(utf8(canonicalJson([work.name, hash, metadata])));
  return { work, hash, fingerprint, metadata };
}

const refuse = () => {
  throw syncFailure(SYNC_CODES.invalidRemoteWorks);
};

function readDeleted(value) {
  if (value === undefined || value === false || value === 0) return false;
  if (value === true || value === 1) return true;
  return refuse();
}

function readMetadata(value) {
  if (value === undefined || value === null) return {};
  let parsed = value;
  if (typeof value === 'string') {
    try {
      parsed = JSON.parse(value);
    } catch {
      refuse();
    }
  }
  return isRecord(parsed) ? parsed : refuse();
}

// One entry of the works list as the page compares it; throws
// "invalid_remote_works" when it is not a work this page can hold.
export function remoteVersion(raw) {
  if (!isRecord(raw)) refuse();
  const id = raw.workId ?? raw.work_id;
  const table = kindOf(raw.kind);
  if (table === null || typeof id !== 'string' || !table.idPattern.test(id)) refuse();
  const updatedAt = raw.updatedAt ?? raw.updated_at;
  if (!Number.isSafeInteger(updatedAt) || updatedAt < 0) refuse();
  const deleted = readDeleted(raw.deleted);
  const version = Number.isSafeInteger(raw.version) && raw.version > 0 ? raw.version : null;
  const etag = typeof raw.etag === 'string' && raw.etag !== '' ? raw.etag : null;
  const remote = { id, kind: table.kind, updatedAt, deleted, version, etag };
  if (deleted) return Object.freeze(remote);
  const name = typeof raw.name === 'string' ? raw.name.trim() : '';
  if (name === '' || name.length > MAX_NAME_UNITS) refuse();
  const hash = typeof raw.sha256 === 'string' ? raw.sha256.toLowerCase() : '';
  if (!HASH.test(hash)) refuse();
  const metadata = readMetadata(raw.meta ?? raw.metaJson ?? raw.meta_json);
  return Object.freeze({ ...remote, name, hash, metadata });
}

// A remote version as the journal keeps it, read back through the same checks.
export function storedRemote(value) {
  if (value === null) return null;
  if (!isRecord(value)) refuse();
  const { id, kind, updatedAt, deleted, version, etag, name, hash, metadata } = value;
  return remoteVersion({ workId: id, kind, updatedAt, deleted, version, etag, name, sha256: hash, meta: metadata });
}

export const isLive = (remote) => remote !== null && remote !== undefined && !remote.deleted;

export const sameRemote = (a, b) => (a ?? null) === (b ?? null) || (isRecord(a) && isRecord(b) && canonicalJson(a) === canonicalJson(b));

// Whether the server holds exactly this upload: same picture, name and metadata.
export const matchesUpload = (remote, kind, pending) =>
  isLive(remote) &&
  remote.hash === pending.hash &&
  remote.name === pending.work.name &&
  canonicalJson(remote.metadata) === canonicalJson(workMetadata(kind, pending.work));
