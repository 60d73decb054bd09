// The fake cloud (tests/support/fake-cloud.mjs) for the host tests, which
// drive it over standard input and output, one JSON object a line:
//   node fake-cloud-process.mjs <folder for the certificates>
// On start it makes two test CAs (the cloud's and another), starts the
// cloud, a server that accepts connections and never says a word, a
// CONNECT proxy to the cloud, and a TLS server whose certificate names
// 127.0.0.1 in its subject's CN only (no subjectAltName; a CA of its own,
// and it answers every request 200 "accepted"), finds a port nothing
// listens on, and prints
//   {"port", "silentPort", "closedPort", "caFile", "otherCaFile",
//    "proxyPort", "cnOnlyPort", "cnOnlyCaFile"}.
// Then each line in is one command and gets one line out:
//   {"op":"route","key":"GET /v2/state","answer":{...}}  -> {"ok":true}
//   {"op":"requests"}                                   -> {"requests":[...]}
//   {"op":"connections"}                                -> {"count":n}
//   {"op":"tunnels"}   (the proxy's requests, in order)  -> {"tunnels":["CONNECT host:port", ...]}
//   {"op":"release"}                                    -> {"ok":true}
//   {"op":"clear"}    (forgets the requests and rules)  -> {"ok":true}
// It ends when its input does.
import { readFileSync } from 'node:fs';
import { createServer as createHttpsServer } from 'node:https';
import { createServer } from 'node:net';
import { startConnectProxy } from '../../support/connect-proxy.mjs';
import { startFakeCloud } from '../../support/fake-cloud.mjs';
import { makeTestCa } from '../../support/test-ca.mjs';
import { closedPort, serveCommands, writeLine } from './node-process.mjs';

const folder = process.argv[2];
const ours = makeTestCa(folder, 'cloud');
const other = makeTestCa(folder, 'other');
const cloud = await startFakeCloud(ours);

const silentSockets = new Set();
const silent = createServer((socket) => {
  silentSockets.add(socket);
  socket.on('error', () => {});
  socket.on('close', () => silentSockets.delete(socket));
});
await new Promise((resolve) => silent.listen(0, '127.0.0.1', resolve));

const proxy = await startConnectProxy(cloud.port);

const cnOnly = makeTestCa(folder, 'cn-only', { altNames: false });
const cnOnlyServer = createHttpsServer({ cert: readFileSync(cnOnly.certFile), key: readFileSync(cnOnly.keyFile) }, (request, response) => {
  response.on('error', () => {});
  response.writeHead(200, { 'Content-Length': '8' });
  response.end('accepted');
});
cnOnlyServer.on('tlsClientError', () => {});
await new Promise((resolve) => cnOnlyServer.listen(0, '127.0.0.1', resolve));

writeLine({
  port: cloud.port,
  silentPort: silent.address().port,
  closedPort: await closedPort(),
  caFile: ours.caFile,
  otherCaFile: other.caFile,
  proxyPort: proxy.port,
  cnOnlyPort: cnOnlyServer.address().port,
  cnOnlyCaFile: cnOnly.caFile,
});

const rules = [];
const commands = {
  route({ key, answer }) {
    rules.push(key);
    cloud.route(key, answer);
    return { ok: true };
  },
  requests: () => ({ requests: cloud.requests }),
  connections: () => ({ count: cloud.connections() }),
  tunnels: () => ({ tunnels: proxy.tunnels.map(({ method, target }) => `${method} ${target}`) }),
  release() {
    cloud.release();
    return { ok: true };
  },
  clear() {
    cloud.requests.splice(0);
    proxy.tunnels.splice(0);
    for (const key of rules.splice(0)) cloud.route(key, undefined);
    return { ok: true };
  },
};

serveCommands(commands, async () => {
  for (const socket of silentSockets) socket.destroy();
  silent.close();
  proxy.close();
  cnOnlyServer.closeAllConnections();
  cnOnlyServer.close();
  await cloud.close();
});
