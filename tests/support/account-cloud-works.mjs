// The drawn works of the test cloud's accounts: the list row of a work,
// and its upload and deletion with the service's If-Match rules (a new
// work is sent with "none", a change with the etag it was listed with).
import { createHash, randomBytes } from 'node:crypto';

const MAX_PNG = 2 * 1024 * 1024;
const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

const error = (status, code) => ({ status, json: { error: { code } } });
const WORK_ID = /^(draw|plant)-[A-Za-z0-9_-]{1,72}$/;
const header = (request, name) => request.headers.find(([key]) => key.toLowerCase() === name.toLowerCase())?.[1];

const listed = (work) =>
  work.deleted
    ? { workId: work.id, kind: work.kind, deleted: true, updatedAt: work.updatedAt, version: work.version, etag: work.etag }
    : {
        workId: work.id,
        kind: work.kind,
        name: work.name,
        sha256: work.sha256,
        meta: work.meta,
        updatedAt: work.updatedAt,
        deleted: false,
        version: work.version,
        etag: work.etag,
      };
const bump = (work, now) => {
  work.version += 1;
  work.updatedAt = now();
  work.etag = `"w${work.version}-${randomBytes(4).toString('hex')}"`;
};

const putWork = (request, body, account, id, now) => {
  const kind = header(request, 'X-MR-Work-Kind');
  let name;
  let meta;
  try {
    name = decodeURIComponent(header(request, 'X-MR-Work-Name') ?? '');
    meta = JSON.parse(decodeURIComponent(header(request, 'X-MR-Work-Meta') ?? ''));
  } catch {
    return error(400, 'invalid_work_headers');
  }
  if (
    (kind === 'fish') !== id.startsWith('draw-') ||
    !['fish', 'plant'].includes(kind) ||
    !name.trim() ||
    !meta ||
    typeof meta !== 'object' ||
    Array.isArray(meta)
  ) {
    return error(400, 'invalid_work_headers');
  }
  if (body.length > MAX_PNG || !body.subarray(0, 8).equals(PNG_SIGNATURE)) return error(400, 'invalid_work_image');
  const current = account.works.get(id);
  const ifMatch = header(request, 'If-Match');
  if (ifMatch === undefined) return error(428, 'precondition_required');
  const live = current && !current.deleted;
  const agrees = live ? ifMatch === current.etag : ifMatch === '"none"' || ifMatch === current?.etag;
  if (!agrees) return error(412, 'etag_mismatch');
  const work = current ?? { id, version: 0 };
  Object.assign(work, { kind, name, meta, sha256: createHash('sha256').update(body).digest('hex'), png: Buffer.from(body), deleted: false });
  bump(work, now);
  account.works.set(id, work);
  return { json: { work: listed(work) } };
};

const deleteWork = (request, account, id, now) => {
  const current = account.works.get(id);
  if (!current || current.deleted) return error(404, 'not_found');
  const ifMatch = header(request, 'If-Match');
  if (ifMatch !== undefined && ifMatch !== current.etag) return error(412, 'etag_mismatch');
  current.deleted = true;
  delete current.png;
  bump(current, now);
  return { json: { ok: true } };
};

// The works routes: the list, and one work's upload, deletion and image;
// undefined for a path that names no work.
export function worksRoute(request, body, account, now) {
  if (`${request.method} ${request.target}` === 'GET /v2/works?includeDeleted=1') return { json: { works: [...account.works.values()].map(listed) } };
  const work = /^\/v2\/works\/([^/?]+)(\/blob)?$/.exec(request.target);
  if (!work || !WORK_ID.test(work[1])) return undefined;
  const [, id, blob] = work;
  if (blob && request.method === 'GET') {
    const found = account.works.get(id);
    return found && !found.deleted ? { headers: { 'Content-Type': 'image/png' }, raw: found.png } : error(404, 'not_found');
  }
  if (!blob && request.method === 'PUT') return putWork(request, body, account, id, now);
  if (!blob && request.method === 'DELETE') return deleteWork(request, account, id, now);
  return undefined;
}
