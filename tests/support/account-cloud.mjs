// The maker's cloud with state, as the whole-program tests play it: the
// fake HTTPS cloud (fake-cloud.mjs) answering the account and works routes
// from accounts, sessions and works it keeps, with snapshots signed by an
// Ed25519 key made for the run. Several programs may share it: each signs
// in anonymously to an account of its own, and verifying the same e-mail
// address brings them to the one account that address belongs to.
//   const cloud = await startAccountCloud(folder);
//   env: cloud.env (origin, snapshot key and CA file for the test settings)
// Signed requests are checked as the service would (bearer token, HMAC of
// method, path, time stamp, nonce and body hash with the session secret);
// one that fails gets 401. A rule set with cloud.route(key, answer) still
// wins over the state, so a test can make one reply fail.
import { createHash, createHmac, generateKeyPairSync, randomBytes, sign } from 'node:crypto';
import { startFakeCloud } from './fake-cloud.mjs';
import { makeTestCa } from './test-ca.mjs';

export const OTP_CODE = '123456';
const MAX_PNG = 2 * 1024 * 1024;
const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
const WORK_ID = /^(draw|plant)-[A-Za-z0-9_-]{1,72}$/;

// Members sorted by key, no white space: the text the host checks the
// signature over (the payloads here hold only texts and whole numbers).
export function canonicalJson(value) {
  if (Array.isArray(value)) return `[${value.map(canonicalJson).join(',')}]`;
  if (value && typeof value === 'object') {
    const keys = Object.keys(value).sort();
    return `{${keys.map((key) => `${JSON.stringify(key)}:${canonicalJson(value[key])}`).join(',')}}`;
  }
  return JSON.stringify(value);
}

const error = (status, code, extra = {}) => ({ status, json: { error: { code }, ...extra } });
const token = () => randomBytes(24).toString('base64url');
const header = (request, name) => request.headers.find(([key]) => key.toLowerCase() === name.toLowerCase())?.[1];

function readJson(body) {
  if (body.length === 0) return {};
  try {
    return JSON.parse(body.toString('utf8'));
  } catch {
    return null;
  }
}

export async function startAccountCloud(folder) {
  const tls = makeTestCa(folder, 'account-cloud');
  const { publicKey, privateKey } = generateKeyPairSync('ed25519');
  const snapshotKey = Buffer.from(publicKey.export({ format: 'jwk' }).x, 'base64url').toString('base64');

  const accounts = new Map(); // id -> {id, email, revision, status, works: Map}
  const sessions = new Map(); // token -> {accountId, secret, deviceId, deviceName, appVersion, at, revoked}
  const byEmail = new Map(); // e-mail -> account id
  const codesSent = [];
  let clock = 0;
  // Strictly increasing times, so two changes in one millisecond still order.
  const now = () => (clock = Math.max(clock + 1, Date.now()));

  const signed = (account) => {
    const payload = { v: 2, accountId: account.id, revision: account.revision, status: account.status };
    return { payload, signature: sign(null, Buffer.from(canonicalJson(payload)), privateKey).toString('base64') };
  };
  const newAccount = () => {
    const account = { id: `acct_${randomBytes(6).toString('hex')}`, email: null, revision: 0, status: 'active', works: new Map() };
    accounts.set(account.id, account);
    return account;
  };
  const openSession = (account, body) => {
    const sessionToken = token();
    const session = {
      accountId: account.id,
      secret: randomBytes(32).toString('base64url'),
      deviceId: body.deviceId,
      deviceName: body.deviceName,
      appVersion: body.appVersion,
      at: Date.now(),
      revoked: false,
    };
    sessions.set(sessionToken, session);
    return { accountId: account.id, email: account.email, sessionToken, sessionSecret: session.secret, snapshot: signed(account) };
  };

  // The session a signed request names, or the 401 answer it gets.
  const signedSession = (request, body) => {
    const bearer = /^Bearer (.+)$/.exec(header(request, 'Authorization') ?? '')?.[1];
    const session = bearer && sessions.get(bearer);
    if (!session) return { refused: error(401, 'invalid_session') };
    if (session.revoked) return { refused: error(401, 'session_revoked') };
    const path = request.target.split('?')[0];
    const text = [request.method, path, header(request, 'X-MR-Timestamp'), header(request, 'X-MR-Nonce'), createHash('sha256').update(body).digest('hex')].join(
      '\n',
    );
    if (createHmac('sha256', session.secret).update(text).digest('hex') !== header(request, 'X-MR-Signature')) return { refused: error(401, 'unauthorized') };
    session.at = Date.now();
    return { session, account: accounts.get(session.accountId) };
  };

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
  const bump = (work) => {
    work.version += 1;
    work.updatedAt = now();
    work.etag = `"w${work.version}-${randomBytes(4).toString('hex')}"`;
  };

  const putWork = (request, body, account, id) => {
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
    bump(work);
    account.works.set(id, work);
    return { json: { work: listed(work) } };
  };

  const deleteWork = (request, account, id) => {
    const current = account.works.get(id);
    if (!current || current.deleted) return error(404, 'not_found');
    const ifMatch = header(request, 'If-Match');
    if (ifMatch !== undefined && ifMatch !== current.etag) return error(412, 'etag_mismatch');
    current.deleted = true;
    delete current.png;
    bump(current);
    return { json: { ok: true } };
  };

  const handle = (request, body) => {
    const key = `${request.method} ${request.target}`;
    if (key === 'POST /v2/auth/anonymous') {
      const fields = readJson(body);
      if (!fields?.deviceId) return error(400, 'invalid_request');
      return { json: openSession(newAccount(), fields) };
    }
    if (key === 'POST /v2/auth/email/send') {
      const fields = readJson(body);
      if (typeof fields?.email !== 'string' || !fields.email.includes('@')) return error(400, 'invalid_email');
      codesSent.push(fields.email);
      return { json: { ok: true } };
    }
    if (key === 'POST /v2/auth/email/verify') {
      const fields = readJson(body);
      if (typeof fields?.email !== 'string' || !fields?.deviceId) return error(400, 'invalid_request');
      if (fields.code !== OTP_CODE) return error(400, 'invalid_otp');
      const email = fields.email.trim().toLowerCase();
      // A signed verification links the address to the caller's account
      // when no account has it yet; otherwise the address's own account
      // (or a new one) is signed in to.
      let account = byEmail.has(email) ? accounts.get(byEmail.get(email)) : null;
      if (!account && header(request, 'Authorization')) {
        const caller = signedSession(request, body);
        if (caller.refused) return caller.refused;
        account = caller.account;
        caller.session.revoked = true;
      }
      account ??= newAccount();
      if (account.email !== email) {
        account.email = email;
        account.revision += 1;
        byEmail.set(email, account.id);
      }
      return { json: openSession(account, fields) };
    }
    const caller = signedSession(request, body);
    if (caller.refused) return caller.refused;
    const { session, account } = caller;
    if (key === 'GET /v2/state') return { json: { accountId: account.id, email: account.email, snapshot: signed(account) } };
    if (key === 'POST /v2/auth/logout') {
      session.revoked = true;
      return { json: { ok: true } };
    }
    if (key === 'GET /v2/auth/devices') {
      // One row a device: its latest session on this account.
      const latest = new Map();
      for (const s of sessions.values()) if (s.accountId === account.id) latest.set(s.deviceId, s);
      const devices = [...latest.values()].map((s) => ({
        deviceName: s.deviceName,
        appVersion: s.appVersion,
        lastSeenAt: Math.floor(s.at / 1000),
        revoked: s.revoked,
      }));
      return { json: { devices } };
    }
    if (key === 'GET /v2/works?includeDeleted=1') return { json: { works: [...account.works.values()].map(listed) } };
    const work = /^\/v2\/works\/([^/?]+)(\/blob)?$/.exec(request.target);
    if (!work || !WORK_ID.test(work[1])) return undefined;
    const [, id, blob] = work;
    if (blob && request.method === 'GET') {
      const found = account.works.get(id);
      return found && !found.deleted ? { headers: { 'Content-Type': 'image/png' }, raw: found.png } : error(404, 'not_found');
    }
    if (!blob && request.method === 'PUT') return putWork(request, body, account, id);
    if (!blob && request.method === 'DELETE') return deleteWork(request, account, id);
    return undefined;
  };

  // Every answered request wakes the waiters, which look at the state again.
  const waiters = new Set();
  const handleAndWake = (request, body) => {
    const answer = handle(request, body);
    setImmediate(() => {
      for (const wake of [...waiters]) wake();
    });
    return answer;
  };
  const cloud = await startFakeCloud(tls, { handle: handleAndWake });
  const origin = `https://127.0.0.1:${cloud.port}`;
  return {
    origin,
    env: { MAREVO_TEST_CLOUD_ORIGIN: origin, MAREVO_TEST_CLOUD_SNAPSHOT_KEY: snapshotKey, MAREVO_TEST_CA_FILE: tls.caFile },
    requests: cloud.requests,
    route: cloud.route,
    codesSent,
    accounts,
    // The works of the account an e-mail address belongs to, by id.
    worksOf(email) {
      return accounts.get(byEmail.get(email))?.works ?? new Map();
    },
    // Resolves once `check()` holds, looked at after every request.
    waitFor(check, what, timeoutMs = 120000) {
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => {
          waiters.delete(look);
          reject(new Error(`the cloud never saw ${what}`));
        }, timeoutMs);
        function look() {
          if (!check()) return;
          clearTimeout(timer);
          waiters.delete(look);
          resolve();
        }
        waiters.add(look);
        look();
      });
    },
    close: () => cloud.close(),
  };
}
