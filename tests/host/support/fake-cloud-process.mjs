// The fake cloud (tests/support/fake-cloud.mjs) for the host tests, which
// drive it over standard input and output, one JSON object a line:
//   node fake-cloud-process.mjs <folder for the certificates>
// On start it makes two test CAs (the cloud's and another), starts the
// cloud, a server that accepts connections and never says a word, and
// finds a port nothing listens on, and prints
//   {"port", "silentPort", "closedPort", "caFile", "otherCaFile"}.
// Then each line in is one command and gets one line out:
//   {"op":"route","key":"GET /v2/state","answer":{...}}  -> {"ok":true}
//   {"op":"requests"}                                   -> {"requests":[...]}
//   {"op":"connections"}                                -> {"count":n}
//   {"op":"release"}                                    -> {"ok":true}
//   {"op":"clear"}    (forgets the requests and rules)  -> {"ok":true}
// It ends when its input does.
import { createServer } from 'node:net';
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

writeLine({
  port: cloud.port,
  silentPort: silent.address().port,
  closedPort: await closedPort(),
  caFile: ours.caFile,
  otherCaFile: other.caFile,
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
  release() {
    cloud.release();
    return { ok: true };
  },
  clear() {
    cloud.requests.splice(0);
    for (const key of rules.splice(0)) cloud.route(key, undefined);
    return { ok: true };
  },
};

serveCommands(commands, async () => {
  for (const socket of silentSockets) socket.destroy();
  silent.close();
  await cloud.close();
});
