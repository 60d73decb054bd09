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
// wins over the state, so a test can make one reply fail. Each account
// also keeps an ink vault (account-cloud-ink.mjs) whose state rides in
// the snapshot, answered on the brush and daily routes.
import { createHash, createHmac, generateKeyPairSync, randomBytes, sign } from 'node:crypto';
import { createInkVault } from './account-cloud-ink.mjs';
import { worksRoute } from './account-cloud-works.mjs';
import { startFakeCloud } from './fake-cloud.mjs';
import { makeTestCa } from './test-ca.mjs';

export const OTP_CODE = '123456';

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

// One row a device: its latest session on the account.
function deviceRows(sessions, accountId) {
  const latest = new Map();
  for (const s of sessions.values()) if (s.accountId === accountId) latest.set(s.deviceId, s);
  return [...latest.values()].map((s) => ({
    deviceName: s.deviceName,
    appVersion: s.appVersion,
    lastSeenAt: Math.floor(s.at / 1000),
    revoked: s.revoked,
  }));
}

// Resolves once `check()` holds, looked at whenever the waiters are woken.
function waitOn(waiters, check, what, timeoutMs) {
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
}

export async function startAccountCloud(folder) {
  const tls = makeTestCa(folder, 'account-cloud');
  const { publicKey, privateKey } = generateKeyPairSync('ed25519');
  const snapshotKey = Buffer.from(publicKey.export({ format: 'jwk' }).x, 'base64url').toString('base64');

  const accounts = new Map(); // id -> {id, email, revision, status, works: Map}
  const sessions = new Map(); // token -> {accountId, secret, deviceId, deviceName, appVersion, at, revoked}
  const byEmail = new Map(); // e-mail -> account id
  const codesSent = [];
  const ink = createInkVault();
  let clock = 0;
  // Strictly increasing times, so two changes in one millisecond still order.
  const now = () => (clock = Math.max(clock + 1, Date.now()));

  const signed = (account) => {
    const payload = { v: 2, accountId: account.id, revision: account.revision, status: account.status, state: ink.stateOf(account) };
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
    const inkAnswer = ink.handle(key, body, account, { signedSnapshot: signed, bump: (changed) => (changed.revision += 1) });
    if (inkAnswer) return inkAnswer;
    if (key === 'GET /v2/auth/devices') return { json: { devices: deviceRows(sessions, account.id) } };
    return worksRoute(request, body, account, now);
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
    // The ink vault state of the account an e-mail address belongs to.
    inkOf(email) {
      const account = accounts.get(byEmail.get(email));
      return account ? ink.stateOf(account) : null;
    },
    // The works of the account an e-mail address belongs to, by id.
    worksOf(email) {
      return accounts.get(byEmail.get(email))?.works ?? new Map();
    },
    // Resolves once `check()` holds, looked at after every request.
    waitFor: (check, what, timeoutMs = 120000) => waitOn(waiters, check, what, timeoutMs),
    close: () => cloud.close(),
  };
}
