// The maker's update service as the tests play it: a real HTTPS server on
// 127.0.0.1 (over the core shared by the fakes, fake-server-core.mjs)
// with a certificate of the test's own CA (test-ca.mjs), an
// Ed25519 signing key made per run, and a CONNECT proxy to that server
// (connect-proxy.mjs).
//   const feed = await startFakeUpdateFeed({ certFile, keyFile });
//   feed.envelope({ appId, version, ... })   -> the signed feed's text
//   feed.route('GET /latest.json', { text })  -> answers that request
// An answer is {status = 200, headers, text | base64 | elf: n} plus
// optionally cut: n (send only n bytes of the body, then drop the
// connection); a target without one answers 404. route() answers the
// SHA-256 (hex) and length of the body it will serve.
import { createHash, generateKeyPairSync, sign } from 'node:crypto';
import { createServer as createHttpsServer } from 'node:https';
import { readFileSync } from 'node:fs';
import { startConnectProxy } from './connect-proxy.mjs';
import { createFakeServerCore, headerLines } from './fake-server-core.mjs';

// A body of n bytes that starts as an ELF file does: 7F 'E' 'L' 'F'.
function elfBytes(n) {
  const body = Buffer.alloc(n, 0x61);
  Buffer.from([0x7f, 0x45, 0x4c, 0x46]).copy(body, 0, 0, Math.min(4, n));
  return body;
}

function bodyOf(answer) {
  if ('base64' in answer) return Buffer.from(answer.base64, 'base64');
  if ('elf' in answer) return elfBytes(answer.elf);
  return Buffer.from(String(answer.text ?? ''));
}

export async function startFakeUpdateFeed({ certFile, keyFile }) {
  const { publicKey, privateKey } = generateKeyPairSync('ed25519');
  // The raw 32 bytes are the last 32 of the DER form.
  const rawPublicKey = publicKey.export({ format: 'der', type: 'spki' }).subarray(-32);
  const core = createFakeServerCore();

  const server = createHttpsServer({ cert: readFileSync(certFile), key: readFileSync(keyFile) }, (request, response) => {
    response.on('error', () => {});
    core.note({ method: request.method, target: request.url, httpVersion: request.httpVersion, headers: headerLines(request) });
    const route = core.ruleFor(`${request.method} ${request.url}`);
    if (!route) {
      response.writeHead(404, { 'Content-Length': '9' });
      response.end('not found');
      return;
    }
    const { answer, body } = route;
    response.writeHead(answer.status ?? 200, { ...(answer.headers ?? {}), 'Content-Length': String(body.length) });
    if (answer.cut === undefined) {
      response.end(body);
      return;
    }
    response.write(body.subarray(0, answer.cut), () => setTimeout(() => request.socket.destroy(), 50));
  });
  server.on('tlsClientError', () => {});
  const port = await core.listen(server);

  const proxy = await startConnectProxy(port);
  const { tunnels } = proxy;

  return {
    port,
    proxyPort: proxy.port,
    publicKey: rawPublicKey.toString('base64'),
    requests: core.requests,
    tunnels,
    // The feed document of `release`, signed over the payload's bytes (or,
    // with overBase64, over its base64 text, as a faulty release tool might).
    envelope(release, { overBase64 = false } = {}) {
      const payload = Buffer.from(JSON.stringify(release)).toString('base64');
      const signed = overBase64 ? Buffer.from(payload) : Buffer.from(payload, 'base64');
      const signature = sign(null, signed, privateKey).toString('base64');
      return JSON.stringify({ format: 'quillmoss-release-v1', payload, signature });
    },
    route(key, answer) {
      if (answer === undefined) {
        core.route(key, undefined);
        return null;
      }
      const body = bodyOf(answer);
      core.route(key, { answer, body });
      return { sha256: createHash('sha256').update(body).digest('hex'), bytes: body.length };
    },
    clear() {
      core.clear();
      tunnels.splice(0);
    },
    close() {
      proxy.close();
      return core.close(server);
    },
  };
}
