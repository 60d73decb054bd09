// The maker's update feed as the tests play it: a release signing key made
// per run (node's Ed25519), the signed feed document for a release, and a
// real HTTPS server on 127.0.0.1 (a certificate of test-ca.mjs) that answers
// each path from a queue of answers, one per request, then 404. Every
// request's method, target and header lines are kept.
//   const key = makeReleaseKey();   // key.publicBase64 for MAREVO_TEST_UPDATE_KEY
//   const feed = await startFakeUpdateFeed({ certFile, keyFile });
//   feed.serve('/latest.json', [{ body: signedFeed(key, release) }]);
import { createHash, generateKeyPairSync, sign } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:https';

export function makeReleaseKey() {
  const { publicKey, privateKey } = generateKeyPairSync('ed25519');
  // The raw 32 bytes are the last of the SubjectPublicKeyInfo.
  const publicBase64 = publicKey.export({ type: 'spki', format: 'der' }).subarray(-32).toString('base64');
  return { publicBase64, privateKey };
}

export const sha256Hex = (bytes) => createHash('sha256').update(bytes).digest('hex');

// The feed document: the release record as JSON, in base64, signed over its
// bytes.
export function signedFeed(key, release) {
  const payload = Buffer.from(JSON.stringify(release));
  return JSON.stringify({
    format: 'quillmoss-release-v1',
    payload: payload.toString('base64'),
    signature: sign(null, payload, key.privateKey).toString('base64'),
  });
}

// A release of the program file `bytes` for this platform, expiring in a day.
export function linuxRelease({ version, bytes, appId = 'app.marevo.aquarium', expiresAt = new Date(Date.now() + 86400000) }) {
  return {
    appId,
    platform: 'linux',
    arch: 'x64',
    version,
    expiresAt: expiresAt.toISOString().replace(/\.\d+Z$/, 'Z'),
    portable: { url: `Marevo-${version}-portable`, bytes: bytes.length, sha256: sha256Hex(bytes) },
  };
}

export async function startFakeUpdateFeed({ certFile, keyFile }) {
  const requests = [];
  const queues = new Map();
  const server = createServer({ cert: readFileSync(certFile), key: readFileSync(keyFile) }, (request, response) => {
    response.on('error', () => {});
    const headers = [];
    for (let i = 0; i < request.rawHeaders.length; i += 2) headers.push([request.rawHeaders[i], request.rawHeaders[i + 1]]);
    requests.push({ method: request.method, target: request.url, headers });
    request.resume();
    const answer = (request.method === 'GET' && queues.get(request.url)?.shift()) || { status: 404, body: 'not found' };
    const body = Buffer.from(answer.body);
    response.writeHead(answer.status ?? 200, { 'Content-Length': String(body.length) });
    response.end(body);
  });
  server.on('tlsClientError', () => {});
  server.on('connection', (socket) => socket.on('error', () => {}));
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    origin: `https://127.0.0.1:${server.address().port}`,
    requests,
    // Answers for `path`, {status = 200, body: text or bytes}, each used once.
    serve(path, answers) {
      queues.set(path, [...answers]);
    },
    close() {
      server.closeAllConnections?.();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}
